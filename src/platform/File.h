#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An open file by system path, in the manner of CreateFile and its handle. Every call returns
// false on failure and leaves the Win32 code in the last error.
//
// The program may run as root among other users' files: an open that creates, truncates or
// writes never follows a symbolic link at the final name (one planted there would send the
// writes anywhere); it fails with 1921 instead, or with 80 for CreateNew.
namespace platform {

enum class FileAccess { None, Read, Write, ReadWrite };

// Accepted for the callers' sake; other openers are never locked out.
enum class FileShare { None, Read, Write, ReadWrite };

enum class FileCreation {
    CreateNew,     // fails with 80 when the file exists
    CreateAlways,  // truncates an existing file (last error 183 then)
    OpenExisting,  // fails with 2, or 3 when a directory on the way is missing
    OpenAlways,    // keeps an existing file's content (last error 183 then)
};

enum class SeekOrigin { Begin, Current, End };

struct FileOpenMode {
    FileAccess access = FileAccess::Read;
    FileShare share = FileShare::ReadWrite;
    FileCreation creation = FileCreation::OpenExisting;
    bool inheritable = false;  // kept open across the start of a child process
    bool ownerOnly = false;    // a file it creates is readable by its owner alone (a private key)
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opening a directory, or a read-only file for writing or truncation, fails with 5. An
    // open file is closed first.
    bool Open(std::wstring_view path, const FileOpenMode& mode);
    bool IsOpen() const { return descriptor_ >= 0; }

    // An advisory lock on the whole file, held until the file is closed, against every other
    // open of it in this or another process that asks for one too; never waits: another holder
    // fails it with 33.
    bool LockExclusive();
    // True while `path` names this very file, not a link to it or another file put there since
    // it was opened.
    bool IsNamedBy(std::wstring_view path) const;

    // Reads until `count` bytes or the end of the file; `bytesRead` below `count` means the end.
    bool Read(void* buffer, std::size_t count, std::size_t& bytesRead);
    // Writes everything, retrying short writes; a full disk fails with 112.
    bool Write(const void* buffer, std::size_t count, std::size_t& bytesWritten);
    bool Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t& newPosition);
    // Cuts or extends the file to the current position.
    bool SetEndOfFile();
    // Forces the written data to the disk.
    bool Flush();
    bool Close();

private:
    bool FailFromErrno() const;
    bool CanRead() const { return access_ == FileAccess::Read || access_ == FileAccess::ReadWrite; }
    bool CanWrite() const { return access_ == FileAccess::Write || access_ == FileAccess::ReadWrite; }

    int descriptor_ = -1;
    FileAccess access_ = FileAccess::None;
    std::string hostPath_;
};

}  // namespace platform
