/*
 * Drives the message box dialog on a headless display with an embedded skin. Each test opens a
 * box, queues clicks, keys, a close request or a direct Close, and then checks the code RunModal
 * returns. OK answers 1, and cancel and the close button answer 2. Open runs pending messages
 * once, so controls have laid-out positions before Where takes their centres as click points.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/MsgBoxDlg.h"
#include "platform/DisplayInput.h"
#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/TextConversion.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/MessagePump.h"

namespace {

// Midpoint of the control's last laid-out rectangle. For example, left 10, right 50, top 0 and
// bottom 20 give (30, 10). Integer division rounds odd sums down.
platform::POINT CentreOf(const SkinUI::CControlUI* control)
{
    const auto& rect = control->GetPos();
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class MsgBoxDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls come before any box is created, so every box renders without a real display
        // and loads its markup from the embedded skin.
        skintest::UseHeadlessDisplay();
        skintest::UseEmbeddedSkin();
    }

    // Creates, centres and shows a box the way the installer does, painted once.
    CMsgBoxDlg* Open(const std::wstring& text = L"是否退出安装？", const std::wstring& title = L"退出安装",
                     const std::wstring& code = L"")
    {
        auto* box = new CMsgBoxDlg(text, title, code);
        EXPECT_TRUE(box->Open(nullptr));
        // These pending messages include the first paint, which gives the controls the positions
        // that Where reads.
        skintest::RunPendingMessages();
        return box;
    }

    platform::POINT Where(CMsgBoxDlg* box, const wchar_t* name) { return CentreOf(box->FindControl(name)); }
};

TEST_F(MsgBoxDlgTest, ButtonsGiveTheirResults)
{
    const struct {
        const wchar_t* button;
        unsigned result;
    } cases[] = {{L"btn_ok", 1}, {L"btn_cancel", 2}, {L"btn_close", 2}};
    for (const auto& clickCase : cases) {
        CMsgBoxDlg* box = Open();
        // The click is only queued here. RunModal processes it and returns the clicked button's
        // result.
        platform::DeliverClick(box->GetHWND(), Where(box, clickCase.button));
        EXPECT_EQ(box->RunModal(), clickCase.result) << platform::WideToUtf8(clickCase.button);
    }
}

// Enter is the first (default) button unless a button has the focus; Escape and the window
// manager's close are the cancel, or the only answer when the box offers no other.
TEST_F(MsgBoxDlgTest, KeysAndTheWindowManagersCloseAnswerAsItsButtons)
{
    enum class Input { Return, Escape, TabTabReturn, TabSpace, WindowManagerClose };
    const struct {
        const char* what;
        Input input;
        bool cancelShown;
        bool closeShown;
        unsigned result;
    } cases[] = {
        {"Enter presses OK", Input::Return, true, true, 1},
        {"Escape cancels", Input::Escape, true, true, 2},
        {"Escape closes a box with only a close button", Input::Escape, false, true, 2},
        {"Escape on a box with OK alone is OK", Input::Escape, false, false, 1},
        {"Enter presses the focused cancel", Input::TabTabReturn, true, true, 2},
        {"Space presses the focused close", Input::TabSpace, true, true, 2},
        {"the window manager's close cancels", Input::WindowManagerClose, true, true, 2},
        {"the window manager's close on OK alone is OK", Input::WindowManagerClose, false, false, 1},
    };
    for (const auto& keyCase : cases) {
        SCOPED_TRACE(keyCase.what);
        CMsgBoxDlg* box = Open();
        // Hiding hlt_btn_0 takes the cancel button away, as the labels test shows. With the close
        // button also hidden, OK is the only answer, so Escape and the close request give 1.
        box->FindControl(L"hlt_btn_0")->SetVisible(keyCase.cancelShown);
        box->FindControl(L"btn_close")->SetVisible(keyCase.closeShown);
        const platform::HWND window = box->GetHWND();
        switch (keyCase.input) {
        case Input::Return:
            platform::DeliverKey(window, platform::VK_RETURN);
            break;
        case Input::Escape:
            platform::DeliverKey(window, platform::VK_ESCAPE);
            break;
        case Input::TabTabReturn:
            // Markup order: the close button, OK, cancel.
            platform::DeliverKey(window, platform::VK_TAB);
            platform::DeliverKey(window, platform::VK_TAB);
            platform::DeliverKey(window, platform::VK_TAB);
            platform::DeliverKey(window, platform::VK_RETURN);
            break;
        case Input::TabSpace:
            platform::DeliverKey(window, platform::VK_TAB);
            platform::DeliverKey(window, platform::VK_SPACE);
            break;
        case Input::WindowManagerClose:
            platform::DeliverCloseRequest(window);
            break;
        }
        EXPECT_EQ(box->RunModal(), keyCase.result);
    }
}

TEST_F(MsgBoxDlgTest, LabelsCarryTheTextsAndAHiddenCancelCannotAnswer)
{
    // The third argument fills lb_code. The other tests leave it empty.
    CMsgBoxDlg* box = Open(L"连接超时，请检查网络是否正常", L"提示信息", L"code:28 type:5");
    EXPECT_EQ(box->FindControl(L"lb_text")->GetText(), L"连接超时，请检查网络是否正常");
    EXPECT_EQ(box->FindControl(L"lb_title")->GetText(), L"提示信息");
    EXPECT_EQ(box->FindControl(L"lb_code")->GetText(), L"code:28 type:5");
    EXPECT_EQ(box->FindControl(L"btn_ok")->GetText(), L"确定");

    const platform::POINT cancel = Where(box, L"btn_cancel");
    box->FindControl(L"hlt_btn_0")->SetVisible(false);
    // The OK button only moves once these messages have been run, so its position is read
    // afterwards.
    skintest::RunPendingMessages();
    // The OK button moves into the place the cancel button left.
    const platform::POINT ok = Where(box, L"btn_ok");
    EXPECT_EQ(ok.x, cancel.x);
    platform::DeliverClick(box->GetHWND(), ok);
    EXPECT_EQ(box->RunModal(), 1u);
}

TEST_F(MsgBoxDlgTest, CloseFromOutsideEndsWithItsCode)
{
    CMsgBoxDlg* box = Open();
    // Close comes before RunModal, and RunModal still returns the code given. Trying both 1 and 2
    // means a fixed result cannot pass.
    box->Close(1);
    EXPECT_EQ(box->RunModal(), 1u);
    CMsgBoxDlg* second = Open();
    second->Close(2);
    EXPECT_EQ(second->RunModal(), 2u);
}

TEST_F(MsgBoxDlgTest, SnapshotShowsTheBoxWithItsShadow)
{
    CMsgBoxDlg* box = Open();
    // Pumping for a little over a second lets drawing that follows the first paint, such as the
    // shadow, finish before the snapshot.
    testsupport::PumpMessagesFor(std::chrono::milliseconds(1100));
    const auto directory = std::filesystem::current_path() / "snapshots";
    std::filesystem::create_directories(directory);
    // The image is written under a snapshots folder in the working directory, which is created if
    // needed.
    const std::string path = (directory / "message-box.png").string();
    ASSERT_TRUE(platform::SnapshotWindow(box->GetHWND(), path));
    const auto size = skintest::PngSize(path);
    // The snapshot is the 280 by 115 box plus 10 pixels in each dimension for the shadow around
    // it.
    EXPECT_EQ(size.cx, 280 + 10);
    EXPECT_EQ(size.cy, 115 + 10);
    // The title bar's colour under the title, inside the shadow's border.
    EXPECT_EQ(skintest::PixelAt(path, 5 + 200, 4 + 28), 0xFF00396Au);
    // Answering with OK ends the box, so no window is left open after the test.
    platform::DeliverClick(box->GetHWND(), Where(box, L"btn_ok"));
    EXPECT_EQ(box->RunModal(), 1u);
}

}  // namespace
