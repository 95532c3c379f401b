#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>
#include <thread>

#include "platform/DisplayWindows.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "platform/ProgramSearch.h"
#include "platform/X11ScreenTools.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/MessagePump.h"
#include "uitoolkit/EditUI.h"
#include "uitoolkit/RenderEngine.h"

namespace {

// The test runs twice: the outer run starts its own X server and runs this same test again in
// a child process that talks to that server, since a process chooses its display only once.
constexpr const char* kChildMarker = "VNMINI_X11_WINDOW_CHILD";

std::filesystem::path SnapshotDirectory()
{
    return std::filesystem::current_path() / "snapshots";
}

int FreeDisplayNumber()
{
    for (int number = 90; number < 200; ++number) {
        const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const auto lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) {
            return number;
        }
    }
    return -1;
}

// Inside the child: the installer skin in a real window, a click through the server, a picture.
void RunAgainstServer(const std::string& displayName)
{
    ASSERT_STREQ(platform::DisplayName(), "x11");
    skintest::UseEmbeddedSkin();
    skintest::TestSkinWindow window(L"InstallPackages.xml", SkinUI::SkinSourceKind::ZipResource);
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(testsupport::PumpMessagesUntil(
        [&] { return window.PaintManager().PaintCount() > 0; }, std::chrono::seconds(10)));
    testsupport::PumpMessagesFor(std::chrono::milliseconds(300));

    platform::RECT bounds;
    platform::GetWindowRect(window.GetHWND(), bounds);
    const double scale = platform::GetDisplayScale();
    const int x = static_cast<int>(std::lround((bounds.left + 104 + 166) * scale));
    const int y = static_cast<int>(std::lround((bounds.top + 235 + 28) * scale));
    ASSERT_TRUE(platform::X11ClickAt(displayName, x, y));
    EXPECT_TRUE(testsupport::PumpMessagesUntil([&] { return window.Count(L"click", L"btn_install") == 1; },
                                               std::chrono::seconds(10)));
    testsupport::PumpMessagesFor(std::chrono::milliseconds(200));
    std::filesystem::create_directories(SnapshotDirectory());
    EXPECT_TRUE(platform::X11CaptureScreen(displayName, (SnapshotDirectory() / "x11-installer.png").string()));
}

// Starts an X server of its own and runs `testName` of this program again in a child process
// that talks to it (at `scale` when given), expecting it to pass.
void RunInChildAgainstXvfb(const std::string& testName, const std::string& scale = "")
{
    const auto server = platform::FindProgramOnPath("Xvfb");
    if (!server) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the real X11 window is not tested";
    }
    const int number = FreeDisplayNumber();
    ASSERT_GE(number, 0);
    const std::string displayName = ":" + std::to_string(number);
    auto xvfb = platform::StartHostProgram(
        {*server, {*server, displayName, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, -1});
    ASSERT_NE(xvfb, nullptr);
    // The server is ready once its socket exists; a few seconds are plenty.
    const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(socket));

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    platform::SetEnvironmentVariable(kChildMarker, displayName);
    platform::SetEnvironmentVariable("DISPLAY", displayName);
    platform::SetEnvironmentVariable("VNMINI_DISPLAY", "x11");
    platform::SetEnvironmentVariable("VNMINI_SCALE", scale);
    auto child = platform::StartHostProgram({self, {self, "--gtest_filter=" + testName}, -1});
    platform::SetEnvironmentVariable(kChildMarker, "");
    platform::SetEnvironmentVariable("VNMINI_SCALE", "");
    ASSERT_NE(child, nullptr);
    const bool ended = child->Wait(60000) == platform::kWaitObject0;
    std::uint32_t exitCode = 1;
    if (!ended) {
        child->Terminate(1);
    }
    child->GetExitCode(&exitCode);
    xvfb->Terminate(0);
    xvfb->Wait(10000);
    EXPECT_TRUE(ended);
    EXPECT_EQ(exitCode, 0u);
}

TEST(X11WindowTest, InstallerSkinInARealWindowTakesAClickThroughTheServer)
{
    if (const auto child = platform::GetEnvironmentVariable(kChildMarker); child && !child->empty()) {
        RunAgainstServer(*child);
        return;
    }
    RunInChildAgainstXvfb("X11WindowTest.InstallerSkinInARealWindowTakesAClickThroughTheServer");
    EXPECT_TRUE(std::filesystem::exists(SnapshotDirectory() / "x11-installer.png"));
}

// Runs `command` through the shell while the window keeps answering the server (another
// client may be asking it for a selection); its standard output, or nothing when it failed.
std::optional<std::string> RunWhilePumping(const std::string& command)
{
    const auto output = SnapshotDirectory() / "x11-command-output.txt";
    std::filesystem::remove(output);
    auto process = platform::StartHostProgram({"/bin/sh", {"/bin/sh", "-c", command + " > '" + output.string() + "'"}, -1});
    if (!process) {
        return std::nullopt;
    }
    const bool ended = testsupport::PumpMessagesUntil(
        [&] { return process->Wait(0) == platform::kWaitObject0; }, std::chrono::seconds(10));
    std::uint32_t exitCode = 1;
    if (!ended) {
        process->Terminate(1);
        process->Wait(5000);
        return std::nullopt;
    }
    process->GetExitCode(&exitCode);
    if (exitCode != 0) {
        return std::nullopt;
    }
    std::ifstream in(output);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr const char* kFieldSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,60" icon="icon.png">
  <Font name="宋体" size="12" default="true"/>
  <VerticalLayout bkcolor="#ffffffff">
    <Edit name="edit" height="30" textpadding="4,3,4,3"/>
  </VerticalLayout>
</Window>)";

// Inside the child: a text field in a real window, driven through the server as a person
// does, with xclip as the other program on the selections, and the window's properties read
// back with xprop.
void RunFieldAgainstServer(const std::string& displayName)
{
    ASSERT_STREQ(platform::DisplayName(), "x11");
    skintest::UseEmbeddedSkin();
    skintest::TestSkinWindow window(L"InstallPackages.xml", SkinUI::SkinSourceKind::ZipResource);
    ASSERT_TRUE(window.Open());
    platform::SetWindowText(window.GetHWND(), L"安装Quellan4电脑版");
    skintest::MarkupDirectory directory;
    directory.Write("Field.xml", kFieldSkin);
    skintest::TestSkinWindow field(L"Field.xml", SkinUI::SkinSourceKind::File);
    ASSERT_TRUE(field.Open());
    platform::SetWindowText(field.GetHWND(), L"文本框");
    auto* edit = field.Find<SkinUI::CEditUI>(L"edit");
    ASSERT_NE(edit, nullptr);
    edit->SetText(L"C:\\Program Files\\TovikVarnel");
    ASSERT_TRUE(testsupport::PumpMessagesUntil([&] { return field.PaintManager().PaintCount() > 0; },
                                               std::chrono::seconds(10)));
    testsupport::PumpMessagesFor(std::chrono::milliseconds(200));

    // At scale 2 the skin's sharp twins are drawn.
    const double scale = platform::GetDisplayScale();
    ASSERT_EQ(scale, 2.0);
    cairo_surface_t* sharp = window.PaintManager().GetImage(L"icon.png");
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(sharp), 96);
    EXPECT_EQ(SkinUI::CRenderEngine::ImageSize(sharp).cx, 48);
    platform::RECT bounds;
    platform::GetWindowRect(field.GetHWND(), bounds);
    const auto screenAt = [&](int characters) {
        const int width = SkinUI::CRenderEngine::TextWidth(field.PaintManager(), edit->GetText().substr(0, characters), -1);
        return std::pair{static_cast<int>(std::lround((bounds.left + 4 + width) * scale)),
                         static_cast<int>(std::lround((bounds.top + 15) * scale))};
    };
    const auto settle = [] { testsupport::PumpMessagesFor(std::chrono::milliseconds(150)); };
    const auto keys = [&](std::vector<std::string> names) {
        ASSERT_TRUE(platform::X11PressKeys(displayName, names));
        settle();
    };

    // The server switches the keyboard's map to the test extension's device at its first key
    // and tells the clients; a chord that comes with that switch may be read with the old map
    // and lost. One key alone takes the switch before the keys that count.
    keys({"Shift_L"});

    // A click places the caret; Shift+End selects to the end; typing replaces the selection.
    auto [x, y] = screenAt(3);
    ASSERT_TRUE(platform::X11ClickAt(displayName, x, y));
    settle();
    EXPECT_EQ(edit->GetCaret(), 3);
    keys({"Shift_L", "End"});
    keys({"Shift_L", "g"});
    keys({"a"});
    EXPECT_EQ(edit->GetText(), L"C:\\Ga");

    // Ctrl+A, Ctrl+C: another program pastes the text from CLIPBOARD.
    keys({"Control_L", "a"});
    keys({"Control_L", "c"});
    EXPECT_EQ(RunWhilePumping("xclip -o -selection clipboard"), "C:\\Ga");
    // Selecting offered the text as PRIMARY too.
    EXPECT_EQ(RunWhilePumping("xclip -o -selection primary"), "C:\\Ga");

    // Another program copies; Ctrl+V replaces the selection with its text.
    const unsigned long ownOwner = platform::X11SelectionOwner(displayName, "CLIPBOARD");
    auto copier = platform::StartHostProgram(
        {"/bin/sh", {"/bin/sh", "-c", "printf '%s' 'D:\\新游戏' | xclip -i -selection clipboard -loops 1 -quiet"}, -1});
    ASSERT_NE(copier, nullptr);
    ASSERT_TRUE(testsupport::PumpMessagesUntil(
        [&] {
            const unsigned long owner = platform::X11SelectionOwner(displayName, "CLIPBOARD");
            return owner != 0 && owner != ownOwner;
        },
        std::chrono::seconds(10)));
    keys({"Control_L", "a"});
    keys({"Control_L", "v"});
    EXPECT_EQ(edit->GetText(), L"D:\\新游戏");
    copier->Wait(5000);

    // A double click selects a word; xclip reads it back as PRIMARY.
    edit->SetText(L"C:\\Program Files\\TovikVarnel");
    settle();
    std::tie(x, y) = screenAt(20);
    ASSERT_TRUE(platform::X11ClickAt(displayName, x, y));
    ASSERT_TRUE(platform::X11ClickAt(displayName, x, y));
    settle();
    EXPECT_EQ(edit->GetSelectedText(), L"TovikVarnel");
    EXPECT_EQ(RunWhilePumping("xclip -o -selection primary"), "TovikVarnel");
    std::filesystem::create_directories(SnapshotDirectory());
    EXPECT_TRUE(platform::X11CaptureScreen(displayName, (SnapshotDirectory() / "x11-field-selection.png").string()));

    // The window manager's view: the caption in UTF-8, the class, the skin's icon.
    const unsigned long main = platform::X11FindWindowByName(displayName, "安装Quellan4电脑版");
    ASSERT_NE(main, 0u);
    const auto properties = RunWhilePumping("xprop -id " + std::to_string(main) + " _NET_WM_NAME WM_CLASS _NET_WM_ICON | head -c 600");
    ASSERT_TRUE(properties);
    EXPECT_NE(properties->find("_NET_WM_NAME(UTF8_STRING) = \"安装Quellan4电脑版\""), std::string::npos) << *properties;
    EXPECT_NE(properties->find("WM_CLASS(STRING) = \"vnmini\", \"vnmini\""), std::string::npos) << *properties;
    const std::string iconSize = "96";
    // xprop draws the icon it decodes; its heading gives the size.
    EXPECT_NE(properties->find("Icon (" + iconSize + " x " + iconSize + ")"), std::string::npos) << *properties;

    // The window manager's close reaches the window as the user's close request.
    const platform::HWND fieldWindow = field.GetHWND();
    const unsigned long native = platform::X11FindWindowByName(displayName, "文本框");
    ASSERT_NE(native, 0u);
    ASSERT_TRUE(platform::X11SendDeleteWindow(displayName, native));
    EXPECT_TRUE(testsupport::PumpMessagesUntil([&] { return !platform::IsWindow(fieldWindow); }, std::chrono::seconds(10)));
}

TEST(X11WindowTest, TextFieldSelectionClipboardAndWindowPropertiesThroughTheServer)
{
    if (const auto child = platform::GetEnvironmentVariable(kChildMarker); child && !child->empty()) {
        RunFieldAgainstServer(*child);
        return;
    }
    if (!platform::FindProgramOnPath("xclip") || !platform::FindProgramOnPath("xprop")) {
        GTEST_SKIP() << "xclip or xprop is missing (Debian packages xclip, x11-utils)";
    }
    RunInChildAgainstXvfb("X11WindowTest.TextFieldSelectionClipboardAndWindowPropertiesThroughTheServer", "2");
}

// A skin that cannot be loaded, with a display: the notice appears in a box that needs no
// skin, and the program ends with 1 once the user dismisses it.
constexpr const char* kBrokenSkinMarker = "VNMINI_X11_BROKEN_SKIN";

void ShowBrokenSkin()
{
    skintest::MarkupDirectory directory;
    directory.Write("Broken.xml", "<Window><Label></Window>");
    skintest::TestSkinWindow window(L"Broken.xml", SkinUI::SkinSourceKind::File);
    window.Open();
}

void RunBrokenSkinAgainstServer(const std::string& displayName)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    platform::SetEnvironmentVariable(kBrokenSkinMarker, "1");
    auto broken = platform::StartHostProgram(
        {self, {self, "--gtest_filter=X11WindowTest.BrokenSkinShowsItsReasonInABoxWithADisplay"}, -1});
    platform::SetEnvironmentVariable(kBrokenSkinMarker, "");
    ASSERT_NE(broken, nullptr);
    unsigned long box = 0;
    for (int i = 0; i < 200 && box == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        box = platform::X11FindWindowByName(displayName, "加载资源文件失败");
    }
    ASSERT_NE(box, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::create_directories(SnapshotDirectory());
    EXPECT_TRUE(platform::X11CaptureScreen(displayName, (SnapshotDirectory() / "x11-broken-skin.png").string()));
    EXPECT_EQ(broken->Wait(200), platform::kWaitTimeout) << "the box waits for the user";
    ASSERT_TRUE(platform::X11PressKeys(displayName, {"Return"}));
    ASSERT_EQ(broken->Wait(10000), platform::kWaitObject0);
    std::uint32_t exitCode = 0;
    broken->GetExitCode(&exitCode);
    EXPECT_EQ(exitCode, 1u);
}

TEST(X11WindowTest, BrokenSkinShowsItsReasonInABoxWithADisplay)
{
    if (const auto broken = platform::GetEnvironmentVariable(kBrokenSkinMarker); broken && !broken->empty()) {
        ShowBrokenSkin();
        return;
    }
    if (const auto child = platform::GetEnvironmentVariable(kChildMarker); child && !child->empty()) {
        RunBrokenSkinAgainstServer(*child);
        return;
    }
    RunInChildAgainstXvfb("X11WindowTest.BrokenSkinShowsItsReasonInABoxWithADisplay");
}

}  // namespace
