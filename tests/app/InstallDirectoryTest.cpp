/*
 * Checks InstallDirectory's judgement of install paths against fake drives. VNMINI_DRIVES, set for
 * one scope by ScopedEnvironment, maps drive letters to host directories made under the test root
 * as "D=path", several joined by ";". Exact free space comes from ScopedTmpfs mounts, and tests
 * needing them skip when mounting fails. Entries lists a drive's contents to prove that judging a
 * path leaves nothing behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/InstallDirectory.h"
#include "platform/ScopedEnvironment.h"
#include "support/TestHome.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnvironment;

// A tmpfs of an exact size, so that a drive's free space is known to the byte. Mounting needs
// root, which CI has; elsewhere the tests that need it are skipped.
class ScopedTmpfs {
public:
    // The mount point is created even when mounting then fails; mounted_ is set only when the
    // shell command returns 0, which the tests read through Mounted().
    ScopedTmpfs(const fs::path& where, std::int64_t bytes, bool readOnly) : where_(where)
    {
        fs::create_directories(where_);
        const std::string options = "size=" + std::to_string(bytes) + (readOnly ? ",ro" : "");
        mounted_ = std::system(("mount -t tmpfs -o " + options + " vnmini-test '" + where_.string() + "'").c_str()) == 0;
    }
    // Unmounts only what this object mounted, so a failed mount never unmounts something else at
    // that path.
    ~ScopedTmpfs()
    {
        if (mounted_) {
            std::system(("umount '" + where_.string() + "'").c_str());
        }
    }
    bool Mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

// Recurses into every subdirectory, so any directory or probe file left by a check shows up in the
// list.
std::vector<fs::path> Entries(const fs::path& root)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.push_back(entry.path());
    }
    return entries;
}

class InstallDirectoryTest : public ::testing::Test {
protected:
    // counter_ appends 0, 1, ... to the name, so each call in a test gets a fresh, empty
    // directory.
    fs::path Drive(const std::string& name)
    {
        const fs::path root = testsupport::TestRoot() / (name + std::to_string(counter_++));
        fs::create_directories(root);
        return root;
    }

    int counter_ = 0;
};

TEST_F(InstallDirectoryTest, AMissingDirectoryIsJudgedByItsNearestAncestorAndLeavesNothingBehind)
{
    const fs::path d = Drive("d");
    fs::create_directories(d / "Games");
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());

    EXPECT_TRUE(InstallDirectory::CanWriteDir(L"D:\\Games\\New\\TovikVarnel"));
    // Only the existing Games remains: judging D:\Games\New\TovikVarnel by its nearest existing
    // ancestor created neither New nor anything under it.
    EXPECT_EQ(Entries(d), std::vector<fs::path>{d / "Games"});
    EXPECT_TRUE(InstallDirectory::HasEnoughSpace(L"D:\\Games\\New\\TovikVarnel"));
    EXPECT_EQ(InstallDirectory::ResolveInstallDir(L"D:\\Games\\New\\TovikVarnel"), L"D:\\Games\\New\\TovikVarnel");
}

TEST_F(InstallDirectoryTest, InvalidPathsShowTheFirstCase)
{
    const fs::path d = Drive("d");
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());
    // An unmapped drive letter, a '|' in the name, a relative path and the empty string all get
    // the same invalid-directory tip.
    for (const std::wstring path : {L"Q:\\Games\\TovikVarnel", L"D:\\a|b", L"Games\\TovikVarnel", L""}) {
        const InstallDirectory::Tip tip = InstallDirectory::DiskSpaceTip(path);
        EXPECT_EQ(tip.text, L"安装目录无效，请选择正确的目录") << path;
        EXPECT_EQ(tip.colour, 0xFFFF0000u);
    }
}

TEST_F(InstallDirectoryTest, AUsableDirectoryShowsTheSpaceNeededAndAvailable)
{
    const fs::path d = Drive("d");
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());
    const InstallDirectory::Tip tip = InstallDirectory::DiskSpaceTip(L"D:\\TovikVarnel");
    EXPECT_EQ(tip.colour, 0xFFABAEB4u);
    // rfind(..., 0) == 0 is a prefix test; the available-space figure after the colon depends on
    // the host and is not compared.
    EXPECT_EQ(tip.text.rfind(L"所需磁盘空间：150.00MB          可用磁盘空间：", 0), 0u) << tip.text;
}

TEST_F(InstallDirectoryTest, ASmallDriveIsRefusedEvenWhenWritable)
{
    const fs::path d = Drive("small");
    // 100 << 20 bytes is 100 MiB, below the 150.00MB the tip states as needed, so the drive is
    // writable but too small.
    ScopedTmpfs small(d, 100LL << 20, false);
    if (!small.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs of an exact size needs root";
    }
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());

    EXPECT_TRUE(InstallDirectory::CanWriteDir(L"D:\\TovikVarnel"));
    EXPECT_FALSE(InstallDirectory::HasEnoughSpace(L"D:\\TovikVarnel"));
    EXPECT_EQ(InstallDirectory::DiskSpaceTip(L"D:\\TovikVarnel").text, L"该磁盘剩余空间不足，请选择其他目录安装");
    EXPECT_NE(InstallDirectory::ResolveInstallDir(L"D:\\TovikVarnel"), L"D:\\TovikVarnel");
}

TEST_F(InstallDirectoryTest, ExactlyTheRequiredSpaceIsShownAsUsableButNotChosen)
{
    const fs::path d = Drive("exact");
    // With free space equal to kRequiredSpace the tip keeps the usable colour while HasEnoughSpace
    // is false, so ResolveInstallDir falls back to the default on C:.
    ScopedTmpfs exact(d, InstallDirectory::kRequiredSpace, false);
    if (!exact.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs of an exact size needs root";
    }
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());

    EXPECT_EQ(InstallDirectory::DiskSpaceTip(L"D:\\TovikVarnel").colour, 0xFFABAEB4u);
    EXPECT_FALSE(InstallDirectory::HasEnoughSpace(L"D:\\TovikVarnel"));
    EXPECT_EQ(InstallDirectory::ResolveInstallDir(L"D:\\TovikVarnel"), L"C:\\Tovik网络\\TovikVarnel");
}

TEST_F(InstallDirectoryTest, AReadOnlyDriveShowsTheRightsCase)
{
    const fs::path d = Drive("readonly");
    // 1 << 30 bytes is 1 GiB, ample room, so only the read-only mount can make the directory
    // unusable.
    ScopedTmpfs readOnly(d, 1LL << 30, true);
    if (!readOnly.Mounted()) {
        GTEST_SKIP() << "mounting a tmpfs of an exact size needs root";
    }
    ScopedEnvironment drives("VNMINI_DRIVES", "D=" + d.string());

    EXPECT_FALSE(InstallDirectory::CanWriteDir(L"D:\\TovikVarnel"));
    EXPECT_EQ(InstallDirectory::DiskSpaceTip(L"D:\\TovikVarnel").text, L"该目录权限不足，请选择其他目录安装");
}

TEST_F(InstallDirectoryTest, DefaultsFollowTheDriveOrder)
{
    // c is never created, unlike e from Drive, so with only C mapped the default still names C:,
    // and once E exists the default moves to E.
    const fs::path c = testsupport::TestRoot() / "c";
    const fs::path e = Drive("e");
    {
        ScopedEnvironment drives("VNMINI_DRIVES", "C=" + c.string());
        EXPECT_EQ(InstallDirectory::DefaultDirByDrives(), L"C:\\Tovik网络\\TovikVarnel");
    }
    ScopedEnvironment drives("VNMINI_DRIVES", "C=" + c.string() + ";E=" + e.string());
    EXPECT_EQ(InstallDirectory::DefaultDirByDrives(), L"E:\\Tovik网络\\TovikVarnel");
    EXPECT_EQ(InstallDirectory::ResolveInstallDir(L""), L"E:\\Tovik网络\\TovikVarnel");
    // Choosing the default creates no directory on the drive.
    EXPECT_FALSE(fs::exists(e / "Tovik网络"));
}

}  // namespace
