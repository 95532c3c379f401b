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
    const testsupport::FakePathDirectory path("no-tools");
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"C:\\"), L"");
}

TEST(FolderBrowserTest, ChoiceComesBackAsSystemPathAndCancelAsEmpty)
{
    const testsupport::FakePathDirectory path("chooser-tools");
    const fs::path arguments = path.Directory() / "arguments";
    const fs::path chosen = testsupport::TestRoot() / "c" / "Games" / "新建";
    fs::create_directories(chosen);
    path.AddScript("zenity", "printf '%s\\n' \"$@\" > \"" + arguments.string() + "\"\necho '" + chosen.string() + "'");

    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L"C:\\Games"), L"C:\\Games\\新建");
    std::ifstream in(arguments);
    std::stringstream given;
    given << in.rdbuf();
    EXPECT_EQ(given.str(), "--file-selection\n--directory\n--title=选择文件夹\n--filename=" +
                               (testsupport::TestRoot() / "c" / "Games").string() + "/\n");

    path.AddScript("zenity", "exit 1");
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L""), L"");
}

int g_ticks = 0;

void CountTick(HWND, UINT, UINT_PTR, std::uint32_t)
{
    ++g_ticks;
}

TEST(FolderBrowserTest, MessagesKeepRunningWhileTheChooserIsOpen)
{
    const testsupport::FakePathDirectory path("slow-chooser-tools");
    path.AddScript("zenity", "/bin/sleep 0.5\necho '" + (testsupport::TestRoot() / "c").string() + "'");
    g_ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
    EXPECT_EQ(BrowseForFolder(L"选择文件夹", L""), L"C:\\");
    KillTimer(nullptr, timer);
    EXPECT_GE(g_ticks, 3);
}

}  // namespace
}  // namespace platform
