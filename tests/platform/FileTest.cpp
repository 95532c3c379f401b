/*
 * Checks File, whose FileOpenMode holds access, sharing, creation mode and an inherit flag. It
 * covers how each creation mode treats existing and missing names and the last-error codes that
 * result. Opens that could create or write must refuse a symbolic link at the name. Further tests
 * cover exclusive locks tied to the handle, seeking, growing past 32 bits and truncating, one
 * position per handle, and refusals on read-only files. Descriptors must be close-on-exec unless
 * inheritance is asked for, and must close with their owner.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/CDrive.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/ScopedEnvironment.h"

namespace platform {
namespace {

using testsupport::CDriveHost;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

class FileTest : public testsupport::CDriveDirectoryTest {};

bool WriteText(File& file, const std::string& text)
{
    std::size_t written = 0;
    // True only when the whole text went out in one call, so a short write counts as failure.
    return file.Write(text.data(), text.size(), written) && written == text.size();
}

std::string ReadText(File& file, std::size_t count)
{
    // The buffer is cut back to what Read reported, so a read at end of file gives an empty
    // string.
    std::string buffer(count, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(file.Read(buffer.data(), count, got));
    buffer.resize(got);
    return buffer;
}

// Lists the open descriptors of this process that name `path`, with their fdinfo flags.
std::vector<std::string> DescriptorFlagsFor(const std::filesystem::path& path)
{
    std::vector<std::string> flags;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code overload turns an entry that cannot be read as a link into an empty path
        // that does not match, instead of throwing.
        if (std::filesystem::read_symlink(entry.path(), error) != path) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string line;
        while (std::getline(info, line)) {
            if (line.starts_with("flags:")) {
                // Keeps the text after "flags:", an octal number with leading blanks that
                // std::stoul skips.
                flags.push_back(line.substr(6));
            }
        }
    }
    return flags;
}

TEST_F(FileTest, MissingFileAndMissingPathAreToldApart)
{
    File file;
    FileOpenMode mode;
    mode.creation = FileCreation::OpenExisting;
    // A missing file in an existing directory gives file-not-found, while a missing directory
    // gives path-not-found, both when opening and when creating. An unmapped drive also gives
    // path-not-found.
    EXPECT_FALSE(file.Open(SystemPath(L"missing.bin"), mode));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_FALSE(file.Open(SystemPath(L"no-dir\\missing.bin"), mode));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    mode.creation = FileCreation::CreateAlways;
    mode.access = FileAccess::Write;
    EXPECT_FALSE(file.Open(SystemPath(L"no-dir\\new.bin"), mode));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(file.Open(L"Q:\\x.bin", mode));
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, CreationModesOnAnExistingFile)
{
    // CreateAlways truncates yet reports kErrorAlreadyExists. OpenAlways keeps the content with
    // the same code, and CreateNew refuses. The file is rewritten before each case.
    const struct {
        FileCreation creation;
        bool opens;
        ErrorCode lastError;
        const char* contentAfter;
    } cases[] = {
        {FileCreation::CreateAlways, true, kErrorAlreadyExists, ""},
        {FileCreation::OpenAlways, true, kErrorAlreadyExists, "old content"},
        {FileCreation::OpenExisting, true, kErrorSuccess, "old content"},
        {FileCreation::CreateNew, false, kErrorFileExists, "old content"},
    };
    for (const auto& c : cases) {
        WriteHostFile(HostPath("existing.bin"), "old content");
        File file;
        // Primed with an unrelated code, so each expected value, kErrorSuccess included, must be
        // set by Open itself.
        SetLastError(kErrorInvalidFunction);
        EXPECT_EQ(file.Open(SystemPath(L"existing.bin"), {FileAccess::ReadWrite, FileShare::ReadWrite, c.creation}),
                  c.opens);
        EXPECT_EQ(GetLastError(), c.lastError);
        file.Close();
        EXPECT_EQ(ReadHostFile(HostPath("existing.bin")), c.contentAfter);
    }
    File created;
    SetLastError(kErrorInvalidFunction);
    EXPECT_TRUE(created.Open(SystemPath(L"new.bin"), {FileAccess::Write, FileShare::None, FileCreation::CreateNew}));
    EXPECT_EQ(GetLastError(), kErrorSuccess);
}

TEST_F(FileTest, OpensThatCreateOrWriteNeverFollowALinkAtTheName)
{
    const auto victim = HostPath("victim.txt");
    WriteHostFile(victim, "someone else's");
    // planted.bin links to an existing file and dangling.bin to a name that does not exist.
    // Following either would write into or create a file under another name.
    std::filesystem::create_symlink(victim, HostPath("planted.bin"));
    std::filesystem::create_symlink(HostPath("nowhere.txt"), HostPath("dangling.bin"));
    // Each of these modes may create or write, including Read with OpenAlways, and fails with
    // kErrorCantResolveFilename. CreateNew reports kErrorFileExists because the link itself takes
    // the name.
    const struct {
        FileAccess access;
        FileCreation creation;
        ErrorCode lastError;
    } cases[] = {
        {FileAccess::Write, FileCreation::OpenExisting, kErrorCantResolveFilename},
        {FileAccess::ReadWrite, FileCreation::OpenAlways, kErrorCantResolveFilename},
        {FileAccess::Read, FileCreation::OpenAlways, kErrorCantResolveFilename},
        {FileAccess::Write, FileCreation::CreateAlways, kErrorCantResolveFilename},
        {FileAccess::ReadWrite, FileCreation::CreateNew, kErrorFileExists},
    };
    for (const auto& c : cases) {
        for (const std::wstring name : {L"planted.bin", L"dangling.bin"}) {
            File file;
            EXPECT_FALSE(file.Open(SystemPath(name), {c.access, FileShare::ReadWrite, c.creation}));
            EXPECT_EQ(GetLastError(), c.lastError);
            std::size_t written = 0;
            // A failed open leaves the File closed, so writing through it fails too.
            EXPECT_FALSE(file.Write("x", 1, written));
        }
    }
    EXPECT_EQ(ReadHostFile(victim), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(HostPath("nowhere.txt")));
    EXPECT_TRUE(IsSymbolicLink(SystemPath(L"planted.bin")));
    EXPECT_FALSE(IsSymbolicLink(SystemPath(L"victim.txt")));
    // Reading what a link points to is no danger.
    File reader;
    // The default FileOpenMode opens for reading only, and it does follow the link.
    ASSERT_TRUE(reader.Open(SystemPath(L"planted.bin"), {}));
    EXPECT_EQ(ReadText(reader, 64), "someone else's");
}

TEST_F(FileTest, ExclusiveLockHeldUntilCloseAndNameCheck)
{
    const FileOpenMode mode{FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenAlways};
    File first;
    ASSERT_TRUE(first.Open(SystemPath(L"locked.bin"), mode));
    // The lock belongs to the handle, not the process: a second handle in this process can open
    // the file but not lock it.
    ASSERT_TRUE(first.LockExclusive());
    EXPECT_TRUE(first.IsNamedBy(SystemPath(L"locked.bin")));
    File second;
    ASSERT_TRUE(second.Open(SystemPath(L"locked.bin"), mode));
    EXPECT_FALSE(second.LockExclusive());
    EXPECT_EQ(GetLastError(), kErrorLockViolation);

    // IsNamedBy tracks the open file rather than the name, so after the rename only the new name
    // matches.
    ASSERT_TRUE(MoveFileEx(SystemPath(L"locked.bin"), SystemPath(L"moved.bin"), 0));
    EXPECT_FALSE(first.IsNamedBy(SystemPath(L"locked.bin")));
    EXPECT_TRUE(first.IsNamedBy(SystemPath(L"moved.bin")));
    // Close drops the lock, after which the second handle gets it.
    first.Close();
    EXPECT_TRUE(second.LockExclusive());
}

TEST_F(FileTest, ReadWriteSeekAndLength)
{
    File file;
    ASSERT_TRUE(file.Open(SystemPath(L"data.tvdt"), {FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenAlways}));
    ASSERT_TRUE(WriteText(file, "0123456789"));
    std::uint64_t position = 0;
    // Traced: after ten digits are written, seeking to 2 and reading "234" leaves the position at
    // 5. Moving −2 from there gives 3, and "ab" overwrites "34", giving "012ab56789".
    ASSERT_TRUE(file.Seek(2, SeekOrigin::Begin, position));
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(ReadText(file, 3), "234");
    ASSERT_TRUE(file.Seek(-2, SeekOrigin::Current, position));
    EXPECT_EQ(position, 3u);
    ASSERT_TRUE(WriteText(file, "ab"));
    ASSERT_TRUE(file.Seek(0, SeekOrigin::End, position));
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(ReadText(file, 4), "");

    // A length beyond 32 bits; the file stays sparse.
    const std::uint64_t large = (5ULL << 30) + 7;
    ASSERT_TRUE(file.Seek(static_cast<std::int64_t>(large), SeekOrigin::Begin, position));
    ASSERT_TRUE(file.SetEndOfFile());
    ASSERT_TRUE(file.Seek(0, SeekOrigin::End, position));
    EXPECT_EQ(position, large);
    ASSERT_TRUE(file.Seek(7, SeekOrigin::Begin, position));
    ASSERT_TRUE(file.SetEndOfFile());
    ASSERT_TRUE(file.Flush());
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadHostFile(HostPath("data.tvdt")), "012ab56");
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, TwoHandlesWriteTheirOwnRegions)
{
    const FileOpenMode shared{FileAccess::ReadWrite, FileShare::ReadWrite, FileCreation::OpenAlways};
    File first;
    File second;
    ASSERT_TRUE(first.Open(SystemPath(L"shared.tvdt"), shared));
    ASSERT_TRUE(second.Open(SystemPath(L"shared.tvdt"), shared));
    std::uint64_t position = 0;
    // Each handle keeps its own position: second writes at 4 while first still starts at 0, so
    // neither overwrites the other.
    ASSERT_TRUE(second.Seek(4, SeekOrigin::Begin, position));
    ASSERT_TRUE(WriteText(second, "EFGH"));
    ASSERT_TRUE(WriteText(first, "ABCD"));
    first.Close();
    second.Close();
    EXPECT_EQ(ReadHostFile(HostPath("shared.tvdt")), "ABCDEFGH");
}

TEST_F(FileTest, AccessDenied)
{
    std::filesystem::create_directory(HostPath("folder"));
    WriteHostFile(HostPath("locked.ini"), "keep");
    testsupport::MakeHostFileReadOnly(HostPath("locked.ini"));
    // A directory cannot be opened as a file, and a read-only file refuses any open that writes or
    // truncates, including CreateAlways with read access. The file's content survives all four
    // attempts.
    const struct {
        const wchar_t* name;
        FileAccess access;
        FileCreation creation;
    } denied[] = {
        {L"folder", FileAccess::Read, FileCreation::OpenExisting},
        {L"locked.ini", FileAccess::Write, FileCreation::OpenExisting},
        {L"locked.ini", FileAccess::ReadWrite, FileCreation::OpenAlways},
        {L"locked.ini", FileAccess::Read, FileCreation::CreateAlways},
    };
    for (const auto& c : denied) {
        File file;
        EXPECT_FALSE(file.Open(SystemPath(c.name), {c.access, FileShare::ReadWrite, c.creation})) << c.name;
        EXPECT_EQ(GetLastError(), kErrorAccessDenied) << c.name;
    }
    EXPECT_EQ(ReadHostFile(HostPath("locked.ini")), "keep");

    File reader;
    ASSERT_TRUE(reader.Open(SystemPath(L"locked.ini"), {}));
    EXPECT_EQ(ReadText(reader, 10), "keep");
    std::size_t written = 0;
    // A handle opened for reading only refuses Write and SetEndOfFile with access denied.
    EXPECT_FALSE(reader.Write("x", 1, written));
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
    EXPECT_FALSE(reader.SetEndOfFile());
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

TEST_F(FileTest, FullDiskIs112)
{
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Maps D to /dev so that D:\full reaches /dev/full, whose writes fail for lack of space.
    testsupport::ScopedEnvironment drives("VNMINI_DRIVES", "D=/dev");
    File file;
    ASSERT_TRUE(file.Open(L"D:\\full", {FileAccess::Write, FileShare::ReadWrite, FileCreation::OpenExisting}));
    std::size_t written = 0;
    EXPECT_FALSE(file.Write("abc", 3, written));
    EXPECT_EQ(GetLastError(), kErrorDiskFull);
    EXPECT_TRUE(file.Flush());
}

TEST_F(FileTest, DescriptorIsPrivateAndClosedWithItsOwner)
{
    const auto host = HostPath("handle.bin");
    {
        File file;
        ASSERT_TRUE(file.Open(SystemPath(L"handle.bin"), {FileAccess::Write, FileShare::None, FileCreation::CreateAlways}));
        // The move hands the descriptor over and leaves the source closed, so one descriptor names
        // the file here.
        File moved(std::move(file));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(moved.IsOpen());
        const auto flags = DescriptorFlagsFor(host);
        ASSERT_EQ(flags.size(), 1u);
        // A File opened without the inherit flag gets close-on-exec.
        EXPECT_NE(std::stoul(flags[0], nullptr, 8) & 02000000, 0u) << "close-on-exec expected";

        File inherited;
        // The fourth field set to true asks for an inheritable descriptor.
        ASSERT_TRUE(inherited.Open(SystemPath(L"handle.bin"),
                                   {FileAccess::Read, FileShare::ReadWrite, FileCreation::OpenExisting, true}));
        const auto both = DescriptorFlagsFor(host);
        ASSERT_EQ(both.size(), 2u);
        // The listing order of /proc/self/fd is not fixed, so this only requires that exactly one
        // of the two descriptors lacks close-on-exec.
        EXPECT_EQ((std::stoul(both[0], nullptr, 8) & 02000000) == 0, (std::stoul(both[1], nullptr, 8) & 02000000) != 0);
    }
    // Leaving the scope destroys moved and inherited, which closes both descriptors.
    EXPECT_TRUE(DescriptorFlagsFor(host).empty());
}

TEST_F(FileTest, ClosedFileRefusesWork)
{
    File file;
    char buffer[4];
    std::size_t count = 0;
    EXPECT_FALSE(file.Read(buffer, sizeof buffer, count));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    EXPECT_FALSE(file.Write(buffer, sizeof buffer, count));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    // Closing a File that was never opened counts as success.
    EXPECT_TRUE(file.Close());
}

}  // namespace
}  // namespace platform
