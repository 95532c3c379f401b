/*
 * Checks the directory, delete, move and attribute functions on a per-test directory of the C
 * drive. The directory comes from CDriveDirectoryTest, which gives each name's system path
 * (SystemPath, directory_) and its host path (HostPath). Most steps pair a failing call with the
 * last-error code it must leave, which pins down which code belongs to which kind of failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/CDrive.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/ScopedEnvironment.h"

namespace platform {
namespace {

using testsupport::CDriveHost;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class FileSystemTest : public testsupport::CDriveDirectoryTest {};

TEST_F(FileSystemTest, CreateAndRemoveDirectories)
{
    EXPECT_TRUE(CreateDirectory(SystemPath(L"Tovik网络")));
    EXPECT_TRUE(std::filesystem::is_directory(HostPath("Tovik网络")));
    EXPECT_FALSE(CreateDirectory(SystemPath(L"Tovik网络")));
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    // A missing parent is not created along the way, so the call fails with path-not-found.
    EXPECT_FALSE(CreateDirectory(SystemPath(L"missing\\child")));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);

    WriteHostFile(HostPath("Tovik网络") / "a.txt", "a");
    EXPECT_FALSE(RemoveDirectory(SystemPath(L"Tovik网络")));
    EXPECT_EQ(GetLastError(), kErrorDirNotEmpty);
    std::filesystem::remove(HostPath("Tovik网络") / "a.txt");
    // A trailing backslash is accepted. Once the directory is gone, a second removal reports
    // file-not-found.
    EXPECT_TRUE(RemoveDirectory(SystemPath(L"Tovik网络\\")));
    EXPECT_FALSE(RemoveDirectory(SystemPath(L"Tovik网络")));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

TEST_F(FileSystemTest, DriveRootsStayAsTheyAre)
{
    std::filesystem::create_directory(HostPath("d"));
    // D's host directory exists and E's does not. So E's root can neither be created nor given
    // children, and nothing appears on the host.
    testsupport::ScopedEnvironment drives("VNMINI_DRIVES",
                                          "D=" + HostPath("d").string() + ";E=" + HostPath("e").string());
    EXPECT_FALSE(CreateDirectory(L"E:\\"));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(CreateDirectory(L"E:\\sub"));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(std::filesystem::exists(HostPath("e")));
    // A bare drive letter names the existing root, which counts as already existing.
    EXPECT_FALSE(CreateDirectory(L"D:"));
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);

    // A drive root may be neither removed nor moved away. Both calls are refused with access
    // denied, and D's directory survives.
    EXPECT_FALSE(RemoveDirectory(L"D:\\"));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(MoveFileEx(L"D:\\", L"D:\\moved", kMoveFileReplaceExisting));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_TRUE(std::filesystem::is_directory(HostPath("d")));
}

TEST_F(FileSystemTest, DeleteFileCodes)
{
    EXPECT_FALSE(DeleteFile(SystemPath(L"missing.txt")));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(DeleteFile(SystemPath(L"missing\\x.txt")));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    // Deleting a directory through DeleteFile gives access denied rather than a not-found code.
    EXPECT_FALSE(DeleteFile(directory_));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);

    WriteHostFile(HostPath("locked.txt"), "x");
    // A read-only file cannot be deleted until SetFileAttributes with kFileAttributeNormal clears
    // the flag.
    testsupport::MakeHostFileReadOnly(HostPath("locked.txt"));
    EXPECT_FALSE(DeleteFile(SystemPath(L"locked.txt")));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_TRUE(SetFileAttributes(SystemPath(L"locked.txt"), kFileAttributeNormal));
    EXPECT_TRUE(DeleteFile(SystemPath(L"locked.txt")));
    EXPECT_FALSE(std::filesystem::exists(HostPath("locked.txt")));
}

TEST_F(FileSystemTest, MoveWithAndWithoutReplacing)
{
    WriteHostFile(HostPath("data.tvdt"), "new");
    WriteHostFile(HostPath("final.exe"), "old");
    // A flags value of 0 means no replacing: an existing target makes the move fail and stays
    // untouched.
    EXPECT_FALSE(MoveFileEx(SystemPath(L"data.tvdt"), SystemPath(L"final.exe"), 0));
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    EXPECT_EQ(ReadHostFile(HostPath("final.exe")), "old");

    EXPECT_TRUE(MoveFileEx(SystemPath(L"data.tvdt"), SystemPath(L"final.exe"), kMoveFileReplaceExisting));
    EXPECT_EQ(ReadHostFile(HostPath("final.exe")), "new");
    EXPECT_FALSE(std::filesystem::exists(HostPath("data.tvdt")));

    // data.tvdt was moved away above, so this reports the missing source.
    EXPECT_FALSE(MoveFileEx(SystemPath(L"data.tvdt"), SystemPath(L"other"), kMoveFileReplaceExisting));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(MoveFileEx(SystemPath(L"final.exe"), SystemPath(L"missing\\final.exe"), kMoveFileReplaceExisting));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);

    EXPECT_TRUE(MoveFileEx(SystemPath(L"final.exe"), SystemPath(L"moved.exe"), 0));
    std::filesystem::create_directory(HostPath("folder"));
    WriteHostFile(HostPath("locked"), "keep");
    testsupport::MakeHostFileReadOnly(HostPath("locked"));
    // Even with replacing allowed, a directory or a read-only file as the target refuses the move,
    // and the source keeps its content.
    for (const wchar_t* target : {L"folder", L"locked"}) {
        EXPECT_FALSE(MoveFileEx(SystemPath(L"moved.exe"), SystemPath(target), kMoveFileReplaceExisting)) << target;
        EXPECT_EQ(GetLastError(), kErrorAccessDenied) << target;
    }
    EXPECT_EQ(ReadHostFile(HostPath("moved.exe")), "new");
}

TEST_F(FileSystemTest, AttributesSizeAndLastWriteTime)
{
    // Cleared so that the file-not-found checked next is set by GetFileAttributes.
    SetLastError(kErrorSuccess);
    EXPECT_EQ(GetFileAttributes(SystemPath(L"missing")), kInvalidFileAttributes);
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(PathFileExists(SystemPath(L"missing")));
    // A bare "C:" names the drive root and so exists.
    EXPECT_TRUE(PathFileExists(L"C:"));
    EXPECT_EQ(GetFileAttributes(directory_), kFileAttributeDirectory);

    WriteHostFile(HostPath("package.exe"), "12345");
    // 2017-03-09 14:05:31 UTC
    const auto stamp = std::chrono::sys_seconds(std::chrono::seconds(1489068331));
    std::filesystem::last_write_time(HostPath("package.exe"), std::chrono::file_clock::from_sys(stamp));
    FileInfo info;
    ASSERT_TRUE(GetFileAttributesEx(SystemPath(L"package.exe"), info));
    EXPECT_EQ(info.attributes, kFileAttributeNormal);
    EXPECT_EQ(info.size, 5u);
    // The expected value is the stamp's seconds times 10000000 plus a fixed offset.
    EXPECT_EQ(info.lastWriteTime, 1489068331ULL * 10000000ULL + 116444736000000000ULL);

    // The read-only attribute is read back on its own, and setting normal clears it again.
    EXPECT_TRUE(SetFileAttributes(SystemPath(L"package.exe"), kFileAttributeReadOnly));
    EXPECT_EQ(GetFileAttributes(SystemPath(L"package.exe")), kFileAttributeReadOnly);
    EXPECT_TRUE(SetFileAttributes(SystemPath(L"package.exe"), kFileAttributeNormal));
    EXPECT_EQ(GetFileAttributes(SystemPath(L"package.exe")), kFileAttributeNormal);
    EXPECT_FALSE(SetFileAttributes(SystemPath(L"missing"), kFileAttributeNormal));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace platform
