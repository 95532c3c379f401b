/*
 * Checks CFileEx, a file wrapper taking Windows-style paths and reporting Win32 error codes,
 * against a directory the fixture reaches both through SystemPath and directly through HostPath.
 * Open reports failure by its return value and an optional CFileExException out-parameter, while
 * Read, Write, Seek and the length calls throw CFileExException. The tests cover the create and
 * truncate flags, positions, behaviour on a closed file, reopening, and that every error names the
 * same raising line in core/FileEx.h.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileEx.h"
#include "platform/CDrive.h"
#include "platform/LastError.h"

namespace {

using testsupport::CDriveDirectoryTest;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

constexpr std::uint32_t kCreateTruncateWrite = 0x90A1;
constexpr std::uint32_t kCreateKeepReadWrite = 0xB0C2;
constexpr std::uint32_t kOpenExistingRead = 0x80A0;

std::string ReadAll(CFileEx& file)
{
    // Reads at most 64 bytes once and trims the string to the count Read returns, so an empty
    // result means nothing was left to read.
    std::string text(64, '\0');
    text.resize(file.Read(text.data(), static_cast<std::uint32_t>(text.size())));
    return text;
}

void WriteText(CFileEx& file, const std::string& text)
{
    file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

template <typename Operation>
CFileExException CaughtFrom(Operation operation)
{
    // Returns the thrown exception by value; if nothing is thrown, the test fails and a default
    // exception with code 0 comes back.
    try {
        operation();
    } catch (const CFileExException& error) {
        return error;
    }
    ADD_FAILURE() << "nothing thrown";
    return CFileExException();
}

// Starts from an empty directory even when a test runs again in the same process.
class FileExTest : public CDriveDirectoryTest {
protected:
    void SetUp() override
    {
        CDriveDirectoryTest::SetUp();
        // Removing and recreating host_ clears files left by an earlier run of the same test in
        // this process.
        std::filesystem::remove_all(host_);
        std::filesystem::create_directories(host_);
    }
};

TEST_F(FileExTest, FailedOpenReportsWin32CodeWithoutThrowing)
{
    WriteHostFile(HostPath("readonly.txt"), "x");
    testsupport::MakeHostFileReadOnly(HostPath("readonly.txt"));
    struct Case {
        std::wstring path;
        std::uint32_t flags;
        std::int32_t code;
    };
    // Expected Win32 codes: 2 for a missing file and 3 for a missing directory, whether reading or
    // creating. A read-only file opened for writing and a directory opened as a file both give 5.
    const std::vector<Case> cases = {
        {SystemPath(L"missing.txt"), kOpenExistingRead, 2},
        {SystemPath(L"nodir\\missing.txt"), kOpenExistingRead, 3},
        {SystemPath(L"nodir\\new.txt"), kCreateTruncateWrite, 3},
        {SystemPath(L"readonly.txt"), kCreateKeepReadWrite, 5},
        {directory_, kOpenExistingRead, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        CFileEx file;
        CFileExException error;
        // A failed Open returns false and fills the given exception instead of throwing. It leaves
        // the object closed with no path, and behaves the same when there is no exception to fill.
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_EQ(error.Code(), c.code);
        EXPECT_EQ(error.Message(), L"INVALID_HANDLE_VALUE");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.Path().empty());
        EXPECT_FALSE(file.Open(c.path, c.flags, nullptr));
    }
}

TEST_F(FileExTest, CreateTruncatesUnlessKeepingContent)
{
    WriteHostFile(HostPath("kept.txt"), "old content");
    WriteHostFile(HostPath("cut.txt"), "old content");
    {
        CFileEx kept;
        ASSERT_TRUE(kept.Open(SystemPath(L"kept.txt"), kCreateKeepReadWrite, nullptr));
        // Opening an existing file with a create flag leaves ERROR_ALREADY_EXISTS as the last
        // error. With the keep flag the content stays; with the flags 0x1001 it is cut to zero
        // length.
        EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
        EXPECT_EQ(ReadAll(kept), "old content");

        CFileEx cut;
        ASSERT_TRUE(cut.Open(SystemPath(L"cut.txt"), 0x1001, nullptr));
        EXPECT_EQ(platform::GetLastError(), platform::kErrorAlreadyExists);
        EXPECT_EQ(cut.GetLength(), 0u);

        CFileEx fresh;
        ASSERT_TRUE(fresh.Open(SystemPath(L"fresh.txt"), kCreateKeepReadWrite, nullptr));
        // A newly created file leaves the last error at success, and Path returns the path as
        // given.
        EXPECT_EQ(platform::GetLastError(), platform::kErrorSuccess);
        EXPECT_EQ(fresh.Path(), SystemPath(L"fresh.txt"));
    }
    // Once the block closes all three files, the truncation is visible on the host and the new
    // file exists.
    EXPECT_EQ(ReadHostFile(HostPath("cut.txt")), "");
    EXPECT_TRUE(std::filesystem::exists(HostPath("fresh.txt")));
}

TEST_F(FileExTest, PositionsFollowReadsWritesSeeksAndLength)
{
    CFileEx file;
    ASSERT_TRUE(file.Open(SystemPath(L"data.bin"), kCreateKeepReadWrite, nullptr));
    WriteText(file, "hello");
    EXPECT_EQ(file.GetPosition(), 5u);

    // Seek returns the new position: 1, then 1 + 2 = 3, then 5 - 1 = 4 counted from the end.
    EXPECT_EQ(file.Seek(1, CFileEx::kFromBegin), 1u);
    EXPECT_EQ(file.Seek(2, CFileEx::kFromCurrent), 3u);
    EXPECT_EQ(file.Seek(-1, CFileEx::kFromEnd), 4u);
    EXPECT_EQ(ReadAll(file), "o");
    // At the end of the file Read returns 0, so ReadAll gives an empty string.
    EXPECT_EQ(ReadAll(file), "");

    file.Seek(0, CFileEx::kFromBegin);
    EXPECT_EQ(file.GetLength(), 5u);
    // Though the position was set to 0, the length goes from 5 to 11 and the final content starts
    // with "hell", so this write is appended rather than overwriting the start.
    WriteText(file, " world");
    EXPECT_EQ(file.GetLength(), 11u);

    // SetLength moves the position to the new length, both when growing to 20 and when shrinking
    // to 4.
    file.SetLength(20);
    EXPECT_EQ(file.GetPosition(), 20u);
    file.SetLength(4);
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.GetLength(), 4u);
    file.Flush();
    file.Close();
    EXPECT_EQ(ReadHostFile(HostPath("data.bin")), "hell");
}

TEST_F(FileExTest, ClosedFileIgnoresEmptyTransfersAndThrowsInvalidHandleOtherwise)
{
    CFileEx file;
    char byte = 'x';
    // On a closed file, zero-byte transfers, Flush, Abort and Close do nothing, while each call
    // below that needs the handle throws code 6.
    EXPECT_NO_THROW(file.Write(&byte, 0));
    EXPECT_EQ(file.Read(&byte, 0), 0u);
    EXPECT_NO_THROW(file.Flush());
    EXPECT_NO_THROW(file.Abort());
    EXPECT_NO_THROW(file.Close());

    EXPECT_EQ(CaughtFrom([&] { file.Read(&byte, 1); }).Code(), 6);
    EXPECT_EQ(CaughtFrom([&] { file.Write(&byte, 1); }).Code(), 6);
    EXPECT_EQ(CaughtFrom([&] { file.GetPosition(); }).Code(), 6);
    EXPECT_EQ(CaughtFrom([&] { file.GetLength(); }).Code(), 6);
    EXPECT_EQ(CaughtFrom([&] { file.SetLength(1); }).Code(), 6);
}

TEST_F(FileExTest, CloseAndAbortForgetTheFile)
{
    CFileEx file;
    ASSERT_TRUE(file.Open(SystemPath(L"a.txt"), kCreateTruncateWrite, nullptr));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Path().empty());
    // Closing twice is allowed.
    EXPECT_NO_THROW(file.Close());

    ASSERT_TRUE(file.Open(SystemPath(L"a.txt"), kCreateTruncateWrite, nullptr));
    file.Abort();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Path().empty());
}

TEST_F(FileExTest, ReopeningSwitchesToTheNewFile)
{
    CFileEx file;
    ASSERT_TRUE(file.Open(SystemPath(L"first.txt"), kCreateTruncateWrite, nullptr));
    // Opening again without Close moves to the new file, and the first file stays empty.
    ASSERT_TRUE(file.Open(SystemPath(L"second.txt"), kCreateTruncateWrite, nullptr));
    WriteText(file, "2");
    file.Close();
    EXPECT_EQ(ReadHostFile(HostPath("first.txt")), "");
    EXPECT_EQ(ReadHostFile(HostPath("second.txt")), "2");
}

TEST_F(FileExTest, WriteFailuresCarryThePathAndReadFailuresNoMessage)
{
    WriteHostFile(HostPath("in.txt"), "abc");
    CFileEx reader;
    ASSERT_TRUE(reader.Open(SystemPath(L"in.txt"), kOpenExistingRead, nullptr));
    const char byte = 'x';
    // Writing to a file opened for reading throws code 5 with the path as message and leaves the
    // file open. Reading a write-only file throws code 5 with an empty message.
    const CFileExException denied = CaughtFrom([&] { reader.Write(&byte, 1); });
    EXPECT_EQ(denied.Code(), 5);
    EXPECT_EQ(denied.Message(), SystemPath(L"in.txt"));
    EXPECT_TRUE(reader.IsOpen());

    CFileEx writer;
    ASSERT_TRUE(writer.Open(SystemPath(L"out.txt"), kCreateTruncateWrite, nullptr));
    char buffer[4];
    const CFileExException readDenied = CaughtFrom([&] { writer.Read(buffer, sizeof buffer); });
    EXPECT_EQ(readDenied.Code(), 5);
    EXPECT_TRUE(readDenied.Message().empty());
}

TEST(FileExDiskFullTest, FullDeviceReportsDiskFullWithThePath)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    CFileEx file;
    // The Z: drive path reaches the host's /dev/full, where the write fails with code 112 and the
    // path as message.
    ASSERT_TRUE(file.Open(L"Z:\\dev\\full", CFileEx::kWrite, nullptr));
    const std::string data(4096, 'x');
    const CFileExException error = CaughtFrom([&] { WriteText(file, data); });
    EXPECT_EQ(error.Code(), 112);
    EXPECT_EQ(error.Message(), L"Z:\\dev\\full");
}

TEST_F(FileExTest, EveryFailureNamesTheOneRaisingPlace)
{
    CFileEx file;
    char byte = 0;
    CFileExException openError;
    ASSERT_FALSE(file.Open(SystemPath(L"missing"), kOpenExistingRead, &openError));
    // An Open failure (code 2) and thrown errors are listed together: all must come from the same
    // line of core/FileEx.h. Seek with the unknown origin 7 gives 87.
    const std::vector<CFileExException> errors = {
        openError,
        CaughtFrom([&] { file.Read(&byte, 1); }),
        CaughtFrom([&] { file.Write(&byte, 1); }),
        CaughtFrom([&] { file.Seek(0, 7); }),
    };
    for (const auto& error : errors) {
        EXPECT_TRUE(error.File().ends_with(L"core/FileEx.h"));
        EXPECT_EQ(error.Line(), errors.front().Line());
        EXPECT_GT(error.Line(), 0);
    }
    EXPECT_EQ(errors.back().Code(), 87);
}

}  // namespace
