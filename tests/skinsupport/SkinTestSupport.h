#pragma once

#include <string>
#include <vector>

#include "uitoolkit/SkinWindowBase.h"

namespace skintest {

// Windows of the tests appear on the headless display (call before the first window).
void UseHeadlessDisplay();

// Runs every message that is ready, painting included, and returns when none is left.
void RunPendingMessages();

// Skin files written for one test into a fresh directory, read from disk (no archive).
class MarkupDirectory {
public:
    MarkupDirectory();
    void Write(const std::string& name, const std::string& bytes) const;

private:
    std::string hostDirectory_;
};

// Makes the skin archive compiled into the test program the source of skin files again.
void UseEmbeddedSkin();

struct SeenNotification {
    std::wstring type;
    std::wstring sender;
    SkinUI::WPARAM wParam;
    SkinUI::LPARAM lParam;
};

// A skinned window for tests: it records every notification and passes it on to the
// default handling.
class TestSkinWindow : public SkinUI::CSkinWindowBase {
public:
    TestSkinWindow(std::wstring skinFile, SkinUI::SkinSourceKind source);
    ~TestSkinWindow() override;

    // Creates the window and shows it without activation.
    bool Open();
    std::wstring WindowClassName() const override { return L"SkinUITestWindow"; }
    void Notify(SkinUI::Notification& msg) override;
    int Count(const std::wstring& type, const std::wstring& sender = L"") const;
    template <typename Control>
    Control* Find(const std::wstring& name)
    {
        return dynamic_cast<Control*>(FindControl(name));
    }

    std::vector<SeenNotification> seen;

protected:
    std::wstring SkinFolder() const override { return L""; }
    std::wstring SkinFile() const override { return skinFile_; }
    SkinUI::SkinSourceKind SkinSource() const override { return source_; }

private:
    std::wstring skinFile_;
    SkinUI::SkinSourceKind source_;
};

// Pixel of a PNG file at (x, y) as 0xAARRGGBB.
std::uint32_t PixelAt(const std::string& pngPath, int x, int y);
SkinUI::SIZE PngSize(const std::string& pngPath);

}  // namespace skintest
