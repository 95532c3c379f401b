#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/DisplayWindows.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"
#include "platform/X11ScreenTools.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/MessagePump.h"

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

TEST(X11WindowTest, InstallerSkinInARealWindowTakesAClickThroughTheServer)
{
    if (const auto child = platform::GetEnvironmentVariable(kChildMarker)) {
        RunAgainstServer(*child);
        return;
    }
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
    auto child = platform::StartHostProgram(
        {self, {self, "--gtest_filter=X11WindowTest.InstallerSkinInARealWindowTakesAClickThroughTheServer"}, -1});
    platform::SetEnvironmentVariable(kChildMarker, "");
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
    EXPECT_TRUE(std::filesystem::exists(SnapshotDirectory() / "x11-installer.png"));
}

}  // namespace
