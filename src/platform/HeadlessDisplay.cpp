/*
 * A Display with no screen, made by MakeHeadlessDisplay. Drawing, focus, icons and window updates
 * are dropped, the work area is fixed at 1920 by 1040, and the scale comes from the environment,
 * else 1.0. Window moves go to StartPointerMove, and selection text is kept in a map, so setting
 * and getting it round-trip within the process.
 */
#include "platform/Display.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayScale.h"

namespace platform {

namespace {

// Windows that live only in memory: their frames are kept by the window table, input comes
// from DeliverPointer*/DeliverKey calls, and nothing ever reaches a screen.
class HeadlessDisplay : public Display {
public:
    HeadlessDisplay() : scale_(ScaleFromEnvironment().value_or(1.0)) {}

    const char* Name() const override { return "headless"; }
    double Scale() const override { return scale_; }
    RECT WorkArea() const override { return {0, 0, 1920, 1040}; }
    bool SupportsLayeredWindows() const override { return true; }
    void Update(const DisplayWindow&) override {}
    void Present(const DisplayWindow&, const Frame&) override {}
    void Forget(HWND) override {}
    void BeginMove(const DisplayWindow& state, POINT screenPoint) override
    {
        StartPointerMove(state.window, screenPoint);
    }
    void Focus(const DisplayWindow&) override {}
    void SetTextInputSpot(const DisplayWindow&, POINT) override {}
    void SetIcon(const DisplayWindow&, const Frame&) override {}
    // Storing empty text makes later gets report no selection.
    void SetSelectionText(Selection selection, const std::wstring& text) override { selections_[selection] = text; }
    std::optional<std::wstring> GetSelectionText(Selection selection) override
    {
        const auto found = selections_.find(selection);
        if (found == selections_.end() || found->second.empty()) {
            return std::nullopt;
        }
        return found->second;
    }
    // There is no event source of its own to join, so this returns at once.
    void JoinMessageLoop() override {}

private:
    double scale_;
    std::map<Selection, std::wstring> selections_;
};

}  // namespace

std::unique_ptr<Display> MakeHeadlessDisplay()
{
    return std::make_unique<HeadlessDisplay>();
}

}  // namespace platform
