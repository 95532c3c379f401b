/*
 * Tests the FileUtils helpers for Windows-style paths. Pure string functions split, normalise and
 * validate paths and check drives. Operations on a real directory under the mapped C: drive create
 * directories and fresh files, delete, move, read sizes and times, clear read-only flags, delete
 * trees and probe for write access. Where an operation fails, the platform last-error code it
 * leaves is checked too. Host-side helpers write and read files directly, so each assertion sees
 * the real effect on disk and not just the helper's own report.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/CDrive.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "util/FileUtils.h"

namespace {

namespace fs = std::filesystem;
using namespace FileUtils;
using testsupport::CDriveDirectoryTest;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// True only for an existing directory with no entries; a missing path or a file gives false.
bool IsEmptyDirectory(const fs::path& path)
{
    return fs::is_directory(path) && fs::is_empty(path);
}

TEST(FileUtilsPathTest, NormalisedPathsAndTheirParts)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* normalized;
        const wchar_t* parent;
        const wchar_t* last;
    };
    // Each case lists the normalised form, parent and last component. Normalising turns every
    // separator into one backslash, so a UNC prefix shrinks to a single one. A bare drive drops
    // its backslash and is its own last part with no parent, and empty input gives empty results.
    const std::vector<Case> cases = {
        {L"D:\\a\\b\\", L"D:\\a\\b", L"D:\\a", L"b"},
        {L"D:/a//b///c.txt", L"D:\\a\\b\\c.txt", L"D:\\a\\b", L"c.txt"},
        {L"C:\\", L"C:", L"", L"C:"},
        {L"\\\\server\\share", L"\\server\\share", L"\\server", L"share"},
        {L"name", L"name", L"", L"name"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(NormalizePath(c.path), c.normalized);
        EXPECT_EQ(ParentDir(c.path), c.parent);
        EXPECT_EQ(LastComponent(c.path), c.last);
    }
    // FromLast returns the text from the last occurrence of the needle onward. With "." the last
    // dot gives ".tmp", not ".2.tmp". In "tmptmp" the only ".tmp" starts ".tmptmp". With no
    // occurrence the result is empty.
    EXPECT_EQ(FromLast(L"D:\\x\\tvinstaller_1.2.tmp", L"."), L".tmp");
    EXPECT_EQ(FromLast(L"D:\\x\\tvinstaller_1.2.tmptmp", L".tmp"), L".tmptmp");
    EXPECT_EQ(FromLast(L"D:\\x\\tvinstaller", L"."), L"");
}

TEST(FileUtilsPathTest, ValidPathsAndDrives)
{
    struct Case {
        const wchar_t* path;
        bool valid;
        bool hasDrive;
    };
    // Any of * | / : " < > ? after the drive part makes a path invalid, while doubled separators
    // and a trailing one do not. HasDrive needs exactly one letter then a colon, so "DD:" and
    // relative paths have none.
    const std::vector<Case> cases = {
        {L"D:\\Games\\TovikVarnel", true, true},
        {L"D:", true, true},
        {L"D:\\a\\\\b\\", true, true},
        {L"D:\\a*b", false, true},
        {L"D:\\a|b", false, true},
        {L"D:\\a/b", false, true},
        {L"D:\\a:b", false, true},
        {L"D:\\a\"b", false, true},
        {L"D:\\a<b>", false, true},
        {L"D:\\a?", false, true},
        {L"\\\\server\\share", false, true},
        {L"Games\\TovikVarnel", false, false},
        {L"DD:\\x", false, false},
        {L"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(IsValidPath(c.path), c.valid);
        EXPECT_EQ(HasDrive(c.path), c.hasDrive);
    }
    // DriveExists looks only at the drive letter and ignores case: C: counts even though the
    // directory is absent, and a letter without a colon is no drive.
    EXPECT_TRUE(DriveExists(L"C:\\no\\such\\dir"));
    EXPECT_TRUE(DriveExists(L"c:"));
    EXPECT_FALSE(DriveExists(L"Q:\\"));
    EXPECT_FALSE(DriveExists(L"C"));
}

// Starts from an empty directory even when a test runs again in the same process.
class FileUtilsTest : public CDriveDirectoryTest {
protected:
    // Order matters: the base fixture is prepared first, then the tree under host_ is removed and
    // recreated empty.
    void SetUp() override
    {
        CDriveDirectoryTest::SetUp();
        std::filesystem::remove_all(host_);
        std::filesystem::create_directories(host_);
    }
};

TEST_F(FileUtilsTest, CreateDirByVnCreatesEveryMissingLevel)
{
    // Mixed separators and a trailing backslash are accepted, and an existing path or a bare drive
    // also counts as success.
    ASSERT_TRUE(CreateDirByVn(directory_ + L"/a/b"));
    EXPECT_TRUE(fs::is_directory(HostPath("a/b")));
    EXPECT_TRUE(CreateDirByVn(SystemPath(L"a\\b\\")));
    EXPECT_TRUE(CreateDirByVn(L"C:"));

    WriteHostFile(HostPath("file"), "x");
    // A file standing where a level should be makes the call fail, leaving kErrorAlreadyExists as
    // the last error.
    EXPECT_FALSE(CreateDirByVn(SystemPath(L"file\\sub")));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);

    // substr(3) drops the drive and first separator of directory_ to build a UNC-form path. It
    // must fail, just like a relative path, an absent drive and the empty string, and must not
    // create "net" here.
    EXPECT_FALSE(CreateDirByVn(L"\\\\C:\\" + directory_.substr(3) + L"\\net"));
    EXPECT_FALSE(CreateDirByVn(L"relative\\dir"));
    EXPECT_FALSE(CreateDirByVn(L"Q:\\x"));
    EXPECT_FALSE(CreateDirByVn(L""));
    EXPECT_FALSE(fs::exists(HostPath("net")));
}

// A name planted before the program runs, a symbolic link to someone's file above all, is
// neither followed nor truncated: the program takes the next free name.
TEST_F(FileUtilsTest, CreateFreshFileNeverOpensANameThatExists)
{
    WriteHostFile(HostPath("victim.txt"), "someone's data");
    fs::create_symlink(HostPath("victim.txt"), HostPath("probe.tvvn"));
    WriteHostFile(HostPath("probe_1.tvvn"), "older");

    platform::File file;
    // probe.tvvn is the link and probe_1.tvvn a real file, so both names are skipped. The number
    // goes before the extension, and _2 is the first free name.
    const std::wstring created = CreateFreshFile(SystemPath(L"probe"), L".tvvn", file);
    EXPECT_EQ(created, SystemPath(L"probe_2.tvvn"));
    ASSERT_TRUE(file.IsOpen());
    std::size_t written = 0;
    EXPECT_TRUE(file.Write("ours", 4, written));
    file.Close();
    EXPECT_EQ(ReadHostFile(HostPath("victim.txt")), "someone's data");
    EXPECT_EQ(ReadHostFile(HostPath("probe_1.tvvn")), "older");
    EXPECT_EQ(ReadHostFile(HostPath("probe_2.tvvn")), "ours");

    // When the folder is missing no file can be made, and the empty string comes back.
    EXPECT_EQ(CreateFreshFile(SystemPath(L"missing\\dir\\probe"), L".tvvn", file), L"");
    EXPECT_TRUE(CanWriteDir(directory_));
    // The write probe did not touch the link's target either.
    EXPECT_EQ(ReadHostFile(HostPath("victim.txt")), "someone's data");
}

TEST_F(FileUtilsTest, DeleteFileIfExists)
{
    // A missing file counts as already deleted and returns true; a directory is refused with
    // kErrorAccessDenied.
    EXPECT_TRUE(DeleteFileIfExists(SystemPath(L"missing.txt")));
    WriteHostFile(HostPath("present.txt"), "x");
    EXPECT_TRUE(DeleteFileIfExists(SystemPath(L"present.txt")));
    EXPECT_FALSE(fs::exists(HostPath("present.txt")));

    fs::create_directory(HostPath("dir"));
    EXPECT_FALSE(DeleteFileIfExists(SystemPath(L"dir")));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
}

TEST_F(FileUtilsTest, MoveFileRetryReplacesTheTargetOrKeepsTheLastError)
{
    WriteHostFile(HostPath("data.tvdt"), "new");
    WriteHostFile(HostPath("package.exe"), "old");
    // Even with 0 as the last argument the move happens, and it replaces the existing package.exe.
    ASSERT_TRUE(MoveFileRetry(SystemPath(L"data.tvdt"), SystemPath(L"package.exe"), 0));
    EXPECT_EQ(ReadHostFile(HostPath("package.exe")), "new");
    EXPECT_FALSE(fs::exists(HostPath("data.tvdt")));

    // With the source gone no attempt can succeed, and kErrorFileNotFound is the error left
    // behind.
    EXPECT_FALSE(MoveFileRetry(SystemPath(L"data.tvdt"), SystemPath(L"package.exe"), 10));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);

    fs::create_directory(HostPath("target"));
    // A directory as target is not replaced: the call fails with access denied and the source
    // keeps its content.
    EXPECT_FALSE(MoveFileRetry(SystemPath(L"package.exe"), SystemPath(L"target"), 2));
    EXPECT_EQ(platform::GetLastError(), platform::kErrorAccessDenied);
    EXPECT_EQ(ReadHostFile(HostPath("package.exe")), "new");
}

TEST_F(FileUtilsTest, FileSizeAndLastWriteTime)
{
    WriteHostFile(HostPath("five.bin"), "12345");
    EXPECT_EQ(FileSize(SystemPath(L"five.bin")), 5);
    EXPECT_EQ(FileSize(SystemPath(L"missing.bin")), -1);
    // A missing path gives -1 and a directory gives 0, so only -1 signals absence.
    EXPECT_EQ(FileSize(directory_), 0);

    // A whole-second write time is set on the host side and must come back unchanged as seconds
    // since the epoch.
    const auto stamp = std::chrono::sys_seconds(std::chrono::seconds(1489017901));
    fs::last_write_time(HostPath("five.bin"), std::chrono::file_clock::from_sys(stamp));
    std::int64_t seconds = 0;
    ASSERT_TRUE(FileLastWriteTime(SystemPath(L"five.bin"), seconds));
    EXPECT_EQ(seconds, 1489017901);
    EXPECT_FALSE(FileLastWriteTime(SystemPath(L"missing.bin"), seconds));

    const std::wstring program = platform::GetModuleFileName();
    std::int64_t programSeconds = 0;
    // The bare file name of the running program must give the same time as its full path.
    ASSERT_TRUE(FileLastWriteTime(LastComponent(program), programSeconds));
    ASSERT_TRUE(FileLastWriteTime(program, seconds));
    EXPECT_EQ(programSeconds, seconds);
}

TEST_F(FileUtilsTest, ClearReadOnlyMakesTheFileWritable)
{
    WriteHostFile(HostPath("ro.txt"), "x");
    testsupport::MakeHostFileReadOnly(HostPath("ro.txt"));
    ASSERT_TRUE(ClearReadOnly(SystemPath(L"ro.txt")));
    // Afterwards the read-only bit is clear in the file's attributes; a missing file makes
    // ClearReadOnly fail.
    EXPECT_EQ(platform::GetFileAttributes(SystemPath(L"ro.txt")) & platform::kFileAttributeReadOnly, 0u);
    EXPECT_FALSE(ClearReadOnly(SystemPath(L"missing.txt")));
}

TEST_F(FileUtilsTest, DeleteDirectoryRemovesTheTreeButNotWhatLinksPointTo)
{
    // The tree holds a read-only file deep down, plus a directory link and a file link that point
    // outside it. Deletion must remove the links themselves, not recurse into or delete their
    // targets.
    fs::create_directories(HostPath("tree/sub/deeper"));
    WriteHostFile(HostPath("tree/a.txt"), "a");
    WriteHostFile(HostPath("tree/sub/deeper/ro.txt"), "ro");
    testsupport::MakeHostFileReadOnly(HostPath("tree/sub/deeper/ro.txt"));
    fs::create_directory(HostPath("outside"));
    WriteHostFile(HostPath("outside/keep.txt"), "keep");
    fs::create_directory_symlink(HostPath("outside"), HostPath("tree/sub/link"));
    fs::create_symlink(HostPath("outside/keep.txt"), HostPath("tree/file-link"));

    EXPECT_TRUE(DeleteDirectory(SystemPath(L"tree\\")));
    EXPECT_FALSE(fs::exists(HostPath("tree")));
    EXPECT_EQ(ReadHostFile(HostPath("outside/keep.txt")), "keep");

    fs::create_directories(HostPath("plain/x"));
    EXPECT_TRUE(DeleteDirectory(SystemPath(L"plain")));
    EXPECT_FALSE(fs::exists(HostPath("plain")));

    // A missing directory makes DeleteDirectory fail.
    EXPECT_FALSE(DeleteDirectory(SystemPath(L"missing\\")));
    EXPECT_TRUE(DeleteDirectory(L"\\"));
    EXPECT_TRUE(DeleteDirectory(L"/"));
}

TEST_F(FileUtilsTest, CanWriteDirProbesTheNearestExistingDirectoryAndLeavesNothing)
{
    // A directory that does not exist yet is probed through its nearest existing ancestor. The
    // probe removes whatever it writes, so host_ stays empty.
    EXPECT_TRUE(CanWriteDir(directory_));
    EXPECT_TRUE(CanWriteDir(SystemPath(L"Games\\New\\TovikVarnel")));
    EXPECT_TRUE(CanWriteDir(directory_ + L"\\"));
    EXPECT_TRUE(IsEmptyDirectory(host_));

    WriteHostFile(HostPath("file"), "x");
    // A file in place of the directory still passes, and afterwards that file is the only entry
    // left.
    EXPECT_TRUE(CanWriteDir(SystemPath(L"file")));
    EXPECT_EQ(fs::directory_iterator(host_)->path().filename(), "file");

    // Empty, relative and absent-drive paths fail, and so does this path on Z: here.
    EXPECT_FALSE(CanWriteDir(L""));
    EXPECT_FALSE(CanWriteDir(L"Games\\TovikVarnel"));
    EXPECT_FALSE(CanWriteDir(L"Q:\\Games"));
    EXPECT_FALSE(CanWriteDir(L"Z:\\proc\\TovikVarnel"));
}

}  // namespace
