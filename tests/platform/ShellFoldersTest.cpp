/*
 * Checks GetSpecialFolderPath. Supported folder ids map to fixed folders on a drive letter
 * configured through VNMINI_DRIVES, and the host directory is created when it is missing. An
 * unknown id, or a home where the folder cannot be created, gives an empty path and sets an error.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CDrive.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/ScopedEnvironment.h"
#include "platform/ShellFolders.h"
#include "support/TestHome.h"

namespace platform {
namespace {

TEST(ShellFoldersTest, FoldersLiveUnderTheHomeAndAreCreatedOnDemand)
{
    const auto home = testsupport::TestRoot() / "home";
    // Maps drive H to the test home for this test only; the old value returns when the object is
    // destroyed.
    testsupport::ScopedEnvironment drives("VNMINI_DRIVES", "H=" + home.string());
    const struct {
        int csidl;
        const wchar_t* path;
        const char* directory;
    } cases[] = {
        {kCsidlCommonAppData, L"H:\\ProgramData", "ProgramData"},
        {kCsidlCommonDocuments, L"H:\\Public Documents", "Public Documents"},
    };
    for (const auto& c : cases) {
        // Removing the folder first forces the call to create it.
        std::filesystem::remove_all(home / c.directory);
        EXPECT_EQ(GetSpecialFolderPath(c.csidl), c.path);
        EXPECT_TRUE(std::filesystem::is_directory(home / c.directory));
        // The path with a trailing backslash must report a plain directory.
        EXPECT_EQ(GetFileAttributes(std::wstring(c.path) + L"\\"), kFileAttributeDirectory);
    }
    SetLastError(kErrorSuccess);
    // An id outside the supported ones gives an empty path and invalid parameter.
    EXPECT_EQ(GetSpecialFolderPath(5), L"");
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(ShellFoldersTest, AnUncreatableFolderGivesNothing)
{
    const auto blocker = testsupport::TestRoot() / "not-a-directory";
    testsupport::WriteHostFile(blocker, "x");
    // The home is a regular file, so no folder can be created beneath it.
    testsupport::ScopedEnvironment home("VNMINI_HOME", blocker.string());
    EXPECT_EQ(GetSpecialFolderPath(kCsidlCommonAppData), L"");
    EXPECT_NE(GetLastError(), kErrorSuccess);
}

}  // namespace
}  // namespace platform
