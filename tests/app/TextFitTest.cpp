/*
 * Lays out the installer window and its message boxes headlessly from the embedded skin, and
 * checks that every visible label's text fits its control's text rectangle when measured at scales
 * 1, 1.5 and 2. The welcome page, the progress page and a set of prompts go through
 * ExpectEveryTextFits, and message-box heights are compared as lines are added. Snapshots are
 * written to a snapshots directory at scale 1 in this process and at scale 2 in a child run of the
 * same binary, whose picture must be twice as wide.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MsgBoxDlg.h"
#include "platform/DisplayWindows.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/TextConversion.h"
#include "skinsupport/SkinTestSupport.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/LabelUI.h"
#include "uitoolkit/RenderEngine.h"
#include "uitoolkit/TabLayoutUI.h"

namespace {

namespace fs = std::filesystem;

// These scales are passed to MeasureText; the control rectangles themselves are taken once, as
// laid out in this process.
constexpr double kScales[] = {1.0, 1.5, 2.0};

// Every visible text of the window, measured as it is laid out at each scale against its
// control's text area: a text larger than the area has a glyph cut at the area's edge.
void ExpectEveryTextFits(SkinUI::CPaintManagerUI& manager, const std::string& where)
{
    // Layout runs first so TextRect reports positions for the current visibility and page, not for
    // a stale layout.
    manager.LayoutNow();
    std::vector<SkinUI::CLabelUI*> labels;
    // The callback always returns nullptr, so the search never stops early and visits every
    // visible control, collecting those that answer to the Label interface and carry text.
    manager.GetRoot()->FindControl(
        [&labels](SkinUI::CControlUI* control) {
            if (auto* label = static_cast<SkinUI::CLabelUI*>(control->GetInterface(L"Label"));
                label != nullptr && !label->GetText().empty()) {
                labels.push_back(label);
            }
            return nullptr;
        },
        SkinUI::UIFIND_VISIBLE);
    // An empty list would let the loop pass vacuously, so finding no labels is itself a failure.
    ASSERT_FALSE(labels.empty()) << where;
    for (SkinUI::CLabelUI* label : labels) {
        const SkinUI::RECT area = label->TextRect();
        for (const double scale : kScales) {
            const SkinUI::SIZE size = SkinUI::CRenderEngine::MeasureText(manager, label->GetText(), label->GetFont(),
                                                                         label->GetTextStyle(), area.Width(), scale);
            const std::string what = where + ": " + platform::WideToUtf8(label->GetName()) + " \"" +
                                     platform::WideToUtf8(label->GetText()) + "\" at scale " + std::to_string(scale);
            EXPECT_LE(size.cx, area.Width()) << what;
            EXPECT_LE(size.cy, area.Height()) << what;
        }
    }
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls come before any window is built, so every test here lays out against the
        // headless display and the embedded skin.
        skintest::UseHeadlessDisplay();
        skintest::UseEmbeddedSkin();
    }
};

TEST_F(TextFitTest, EveryTextOfTheInstallerWindowFitsItsControl)
{
    skintest::TestSkinWindow window(L"InstallPackages.xml", SkinUI::SkinSourceKind::ZipResource);
    ASSERT_TRUE(window.Open());
    auto* pages = window.Find<SkinUI::CTabLayoutUI>(L"tb_main");
    ASSERT_NE(pages, nullptr);
    // The directory panel starts hidden; showing it brings its texts into the welcome-page check.
    window.FindControl(L"about_free")->SetVisible(true);
    ExpectEveryTextFits(window.PaintManager(), "welcome page");

    // Item 1 of the tab layout is the progress page, where the bubble label is made visible with
    // the text it shows during installation.
    pages->SelectItem(1);
    // The bubble says "安装中" in the installer's small font.
    auto* bubble = window.Find<SkinUI::CLabelUI>(L"lb_tip1");
    bubble->SetFont(4);
    bubble->SetText(L"安装中");
    bubble->SetVisible(true);
    ExpectEveryTextFits(window.PaintManager(), "progress page");
}

// The prompts of the installer window and the program entry, with their titles and buttons;
// long texts wrap and the box grows for them.
TEST_F(TextFitTest, EveryPromptFitsItsMessageBox)
{
    // An empty ok or cancel keeps the skin's own button text, the code is passed as the box's
    // third argument, and a non-empty snapshot name also writes a picture.
    const struct {
        std::wstring text;
        std::wstring title;
        std::wstring ok;
        std::wstring cancel;
        std::wstring code;
        std::string snapshot;
    } prompts[] = {
        {L"是否退出安装？", L"退出安装", L"", L"", L"", "prompt-exit.png"},
        {L"请点击阅读 软件许可协议 并勾选同意。", L"提示信息", L"", L"", L"", ""},
        {L"您已经安装了TovikVarnel，是否覆盖安装？", L"提示信息", L"覆盖安装", L"直接启动", L"", "prompt-launcher.png"},
        {L"文件已损坏，请重新下载！", L"提示信息", L"重新下载", L"退出安装", L"", ""},
        {L"连接超时，请检查网络是否正常", L"提示信息", L"重试", L"", L"code:28 type:5", ""},
        {L"您已经运行了一个Varnel安装程序。", L"提示信息", L"", L"", L"", ""},
        {L"无法打开用户协议。没有找到打开程序 xdg-open，请安装 xdg-utils。", L"提示信息", L"", L"", L"", "prompt-helper.png"},
    };
    const fs::path snapshots = fs::current_path() / "snapshots";
    fs::create_directories(snapshots);
    for (const auto& prompt : prompts) {
        // Each box is opened without a parent, its buttons are relabelled and it is measured. It
        // is closed with code 2 before RunModal, so the modal loop ends without waiting for a
        // click.
        auto* box = new CMsgBoxDlg(prompt.text, prompt.title, prompt.code);
        ASSERT_TRUE(box->Open(nullptr));
        if (!prompt.ok.empty()) {
            box->FindControl(L"btn_ok")->SetText(prompt.ok);
        }
        if (!prompt.cancel.empty()) {
            box->FindControl(L"btn_cancel")->SetText(prompt.cancel);
        }
        // Pending messages are processed so the relabelled buttons and any grown height are laid
        // out before measuring.
        skintest::RunPendingMessages();
        ExpectEveryTextFits(box->PaintManager(), platform::WideToUtf8(prompt.text));
        if (!prompt.snapshot.empty()) {
            EXPECT_TRUE(platform::SnapshotWindow(box->GetHWND(), (snapshots / prompt.snapshot).string()));
        }
        box->Close(2);
        box->RunModal();
    }
}

// One line stays the skin's height; each line more grows the box.
TEST_F(TextFitTest, MessageBoxGrowsWithTheLinesOfItsText)
{
    // Opens a box just long enough to read its window rectangle, then closes it the same way as in
    // the test above.
    const auto heightFor = [](const std::wstring& text) {
        auto* box = new CMsgBoxDlg(text, L"提示信息", L"");
        EXPECT_TRUE(box->Open(nullptr));
        platform::RECT bounds;
        platform::GetWindowRect(box->GetHWND(), bounds);
        box->Close(2);
        box->RunModal();
        return bounds.Height();
    };
    const int oneLine = heightFor(L"是否退出安装？");
    const int twoLines = heightFor(L"您已经安装了TovikVarnel，是否覆盖安装？");
    const int threeLines = heightFor(L"无法打开目录选择。目录选择程序 zenity 运行失败（退出码 255），请检查桌面环境后再试一次。");
    // 115 is the height for one line. The other two texts need more lines, and only their order is
    // checked, not their exact heights.
    EXPECT_EQ(oneLine, 115);
    EXPECT_GT(twoLines, oneLine);
    EXPECT_GT(threeLines, twoLines);
}

// Pictures for a person to look at, at scale 1 here and at scale 2 in a child run of this
// same test (a process chooses its scale once): the welcome page, the directory panel with a
// selection in its field, the wrapped launcher question and a message box.
constexpr const char* kScaleChildMarker = "VNMINI_TEXT_FIT_SCALE_CHILD";

// ASSERT_TRUE here only leaves this helper on failure, so the calling test keeps running; the
// suffix names the scale in every file written.
void WriteSnapshots(const std::string& suffix)
{
    const fs::path snapshots = fs::current_path() / "snapshots";
    fs::create_directories(snapshots);
    skintest::TestSkinWindow window(L"InstallPackages.xml", SkinUI::SkinSourceKind::ZipResource);
    ASSERT_TRUE(window.Open());
    skintest::RunPendingMessages();
    EXPECT_TRUE(platform::SnapshotWindow(window.GetHWND(), (snapshots / ("welcome" + suffix)).string()));

    auto* panel = window.FindControl(L"about_free");
    platform::RECT bounds;
    platform::GetWindowRect(window.GetHWND(), bounds);
    // The window is made taller by the panel's fixed height before the panel appears, keeping its
    // position and z-order, so showing the panel does not squeeze the rest of the page.
    platform::SetWindowPos(window.GetHWND(), nullptr, 0, 0, bounds.Width(), bounds.Height() + panel->GetFixedHeight(),
                           platform::SWP_NOMOVE | platform::SWP_NOZORDER);
    panel->SetVisible(true);
    auto* edit = window.Find<SkinUI::CEditUI>(L"edit_input");
    edit->SetText(L"C:\\Program Files\\TovikVarnel");
    edit->SetFocus();
    // Selects characters 17 to 27 of the path, the part after the backslash at index 16, so the
    // picture shows highlighted text in a focused field.
    edit->SetSelection(17, 28);
    skintest::RunPendingMessages();
    EXPECT_TRUE(platform::SnapshotWindow(window.GetHWND(), (snapshots / ("panel-selection" + suffix)).string()));

    const std::pair<std::wstring, std::string> boxes[] = {
        {L"您已经安装了TovikVarnel，是否覆盖安装？", "launcher-question"}, {L"是否退出安装？", "message-box"}};
    for (const auto& [text, name] : boxes) {
        auto* box = new CMsgBoxDlg(text, L"提示信息", L"");
        ASSERT_TRUE(box->Open(nullptr));
        skintest::RunPendingMessages();
        EXPECT_TRUE(platform::SnapshotWindow(box->GetHWND(), (snapshots / (name + suffix)).string()));
        box->Close(2);
        box->RunModal();
    }
}

TEST_F(TextFitTest, SnapshotsAtScalesOneAndTwo)
{
    // A non-empty marker means this is the child run started below; it must see scale 2 and only
    // writes the scale-2 pictures.
    if (const auto child = platform::GetEnvironmentVariable(kScaleChildMarker); child && !child->empty()) {
        ASSERT_EQ(platform::GetDisplayScale(), 2.0);
        WriteSnapshots("-scale2.png");
        return;
    }
    WriteSnapshots("-scale1.png");
    // The child is this same executable, found through /proc/self/exe and filtered to this one
    // test.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The variables are set before StartHostProgram so the child inherits them, and cleared right
    // after so the parent and later tests keep their own scale. An empty marker counts as absent
    // in the check above.
    platform::SetEnvironmentVariable(kScaleChildMarker, "1");
    platform::SetEnvironmentVariable("VNMINI_SCALE", "2");
    auto child = platform::StartHostProgram({self, {self, "--gtest_filter=TextFitTest.SnapshotsAtScalesOneAndTwo"}, -1});
    platform::SetEnvironmentVariable(kScaleChildMarker, "");
    platform::SetEnvironmentVariable("VNMINI_SCALE", "");
    ASSERT_NE(child, nullptr);
    // The child gets 60 seconds, and exitCode starts at 1 so an unread code counts as failure.
    ASSERT_EQ(child->Wait(60000), platform::kWaitObject0);
    std::uint32_t exitCode = 1;
    child->GetExitCode(&exitCode);
    EXPECT_EQ(exitCode, 0u);
    // Both welcome pictures are read back, and the child's must be exactly twice as wide as this
    // process's.
    const auto size = skintest::PngSize((fs::current_path() / "snapshots" / "welcome-scale2.png").string());
    const auto plain = skintest::PngSize((fs::current_path() / "snapshots" / "welcome-scale1.png").string());
    EXPECT_EQ(size.cx, 2 * plain.cx);
}

}  // namespace
