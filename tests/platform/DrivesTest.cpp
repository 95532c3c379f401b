/*
 * Checks the drive listing, the drive types and the free-space query over drives mapped through
 * VNMINI_DRIVES. In this mapping E points at a directory that does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CDrive.h"
#include "platform/Drives.h"
#include "platform/LastError.h"
#include "platform/ScopedEnvironment.h"

namespace platform {
namespace {

using testsupport::CDriveHost;

TEST(DrivesTest, ExistingDrivesAreListedAsFixed)
{
    const auto games = testsupport::TestRoot() / "games";
    std::filesystem::create_directories(games);
    testsupport::ScopedEnvironment drives(
        "VNMINI_DRIVES", "C=" + CDriveHost().string() + ";D=" + games.string() + ";E=" + (games / "missing").string());

    // E is left out because its root is missing, and Z stays from the defaults.
    EXPECT_EQ(GetLogicalDriveStrings(), (std::vector<std::wstring>{L"C:\\", L"D:\\", L"Z:\\"}));
    // Bit n stands for letter 'A' + n, so C, D and Z set bits 2, 3 and 25.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
    // Only a bare drive root counts as fixed, in either case and with either slash or none. A path
    // below a root, a missing root, an unmapped letter and an empty string give kDriveNoRootDir.
    const struct {
        const wchar_t* root;
        std::uint32_t type;
    } cases[] = {
        {L"D:\\", kDriveFixed}, {L"d:", kDriveFixed},        {L"C:/", kDriveFixed},      {L"E:\\", kDriveNoRootDir},
        {L"Q:\\", kDriveNoRootDir}, {L"D:\\x", kDriveNoRootDir}, {L"", kDriveNoRootDir},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDriveType(c.root), c.type) << c.root;
    }
}

TEST(DrivesTest, FreeSpaceOfTheDrive)
{
    DiskSpace space;
    ASSERT_TRUE(GetDiskFreeSpaceEx(L"C:", space));
    const auto host = std::filesystem::space(CDriveHost());
    // The total must equal the capacity of the filesystem holding C's host directory.
    EXPECT_EQ(space.totalBytes, host.capacity);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytesAvailable, space.totalFreeBytes);
    EXPECT_LE(space.totalFreeBytes, space.totalBytes);

    EXPECT_FALSE(GetDiskFreeSpaceEx(L"C:\\missing", space));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(GetDiskFreeSpaceEx(L"Q:", space));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

}  // namespace
}  // namespace platform
