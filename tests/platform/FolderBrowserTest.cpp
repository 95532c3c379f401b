/*
 * Tests BrowseForFolder, which runs a zenity found through the PATH that FakePathDirectory sets
 * up. It turns the host directory zenity prints back into a system path, and otherwise answers
 * with an empty string. Each fake zenity is a shell script installed with AddScript and replaced
 * by the next call. The optional failure text stays empty on a cancel but explains a missing or
 * failing tool. The last test shows that timers keep firing while the chooser runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FakePathDirectory.h"
#include "platform/FolderBrowser.h"
#include "platform/Timers.h"
#include "support/TestHome.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FolderBrowserTest, WithoutZenityTheAnswerIsEmpty)
{
    // This fake PATH holds no zenity at all.
    const testsupport::FakePathDirectory path("no-tools");
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"C:\\"), L"");
}

TEST(FolderBrowserTest, ChoiceComesBackAsSystemPathAndCancelAsEmpty)
{
    const testsupport::FakePathDirectory path("chooser-tools");
    const fs::path arguments = path.Directory() / "arguments";
    const fs::path chosen = testsupport::TestRoot() / "c" / "Games" / "新建";
    fs::create_directories(chosen);
    // The script writes each argument on its own line to a file, then prints a host directory
    // under the C: drive's host root.
    path.AddScript("zenity", "printf '%s\\n' \"$@\" > \"" + arguments.string() + "\"\necho '" + chosen.string() + "'");

    // The printed host path TestRoot/c/Games/新建 comes back as C:\Games\新建.
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"C:\\Games"), L"C:\\Games\\新建");
    std::ifstream in(arguments);
    std::stringstream given;
    given << in.rdbuf();
    // The start directory C:\Games reaches zenity as its host path with a trailing slash, and the
    // title passes through unchanged.
    EXPECT_EQ(given.str(), "--file-selection\n--directory\n--title=选择文件夹\n--filename=" +
                               (testsupport::TestRoot() / "c" / "Games").string() + "/\n");

    path.AddScript("zenity", "exit 1");
    // A chooser that exits with 1 and prints nothing gives an empty answer.
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L""), L"");
}

// The user's cancel is silent; a missing or failing chooser says why, for the message box.
TEST(FolderBrowserTest, FailuresSayWhyAndACancelDoesNot)
{
    const testsupport::FakePathDirectory path("failing-chooser-tools");
    // A sentinel value, so the test can see that the failure text gets overwritten.
    std::wstring failure = L"untouched";
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"", &failure), L"");
    EXPECT_EQ(failure, L"没有找到目录选择程序 zenity，请安装 zenity。");

    // Exit codes 1 and 5 leave the failure text empty, as a cancel does, while 255 is reported
    // together with its code.
    const struct {
        const char* script;
        std::wstring failure;
    } cases[] = {
        {"exit 1", L""},
        {"exit 5", L""},
        {"exit 255", L"目录选择程序 zenity 运行失败（退出码 255）。"},
    };
    for (const auto& chooser : cases) {
        path.AddScript("zenity", chooser.script);
        failure.clear();
        EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"", &failure), L"") << chooser.script;
        EXPECT_EQ(failure, chooser.failure) << chooser.script;
    }
}

// Counts timer callbacks. It is global because the callback receives no context, so it is reset
// before use.
int g_ticks = 0;

void CountTick(HWND, UINT, UINT_PTR, std::uint32_t)
{
    ++g_ticks;
}

TEST(FolderBrowserTest, MessagesKeepRunningWhileTheChooserIsOpen)
{
    const testsupport::FakePathDirectory path("slow-chooser-tools");
    // The script sleeps half a second before answering, long enough for a 20 ms timer to fire many
    // times.
    path.AddScript("zenity", "/bin/sleep 0.5\necho '" + (testsupport::TestRoot() / "c").string() + "'");
    g_ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L""), L"C:\\");
    KillTimer(nullptr, timer);
    // At least three ticks shows that messages were dispatched while BrowseForFolder waited for
    // the chooser.
    EXPECT_GE(g_ticks, 3);
}

}  // namespace
}  // namespace platform
