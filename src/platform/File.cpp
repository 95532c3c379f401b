/*
 * Implements File on a POSIX descriptor. Open maps the system path to a host path, applies
 * Windows-style checks for links, existing files, directories and read-only files, then opens with
 * flags built from the access and creation modes. The other methods check IsOpen and the access
 * kind before using the descriptor, retry calls interrupted by signals, and report failures
 * through the last error with the host path as context. Moving hands the descriptor over and
 * leaves the source closed, so each descriptor is closed once.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/FileInfo.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"

namespace platform {

namespace {

bool FailWith(ErrorCode code)
{
    SetLastError(code);
    return false;
}

// None still opens read-only, since open needs an access mode.
int AccessFlags(FileAccess access)
{
    switch (access) {
    case FileAccess::Write:
        return O_WRONLY;
    case FileAccess::ReadWrite:
        return O_RDWR;
    case FileAccess::None:
    case FileAccess::Read:
        break;
    }
    return O_RDONLY;
}

// OpenExisting adds no flags, so a missing file makes open fail with its errno.
int CreationFlags(FileCreation creation)
{
    switch (creation) {
    case FileCreation::CreateNew:
        return O_CREAT | O_EXCL;
    case FileCreation::CreateAlways:
        return O_CREAT | O_TRUNC;
    case FileCreation::OpenAlways:
        return O_CREAT;
    case FileCreation::OpenExisting:
        break;
    }
    return 0;
}

}  // namespace

File::~File()
{
    Close();
}

// The source is left with -1, so its destructor's Close does nothing.
File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      access_(other.access_),
      hostPath_(std::move(other.hostPath_))
{
}

File& File::operator=(File&& other) noexcept
{
    // Self-assignment is skipped because Close would otherwise drop the descriptor being kept.
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        access_ = other.access_;
        hostPath_ = std::move(other.hostPath_);
    }
    return *this;
}

bool File::Open(std::wstring_view path, const FileOpenMode& mode)
{
    // Any file already open is closed first, so a failed Open leaves this object closed.
    Close();
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    const bool changesContent = mode.access == FileAccess::Write || mode.access == FileAccess::ReadWrite ||
                                mode.creation == FileCreation::CreateAlways;
    // Only a plain read of an existing file may follow a symbolic link; any writing or creating
    // mode refuses one.
    const bool refusesLinks = changesContent || mode.creation != FileCreation::OpenExisting;
    if (refusesLinks && IsHostSymbolicLink(*host)) {
        // With CreateNew a link is reported as an existing name.
        return FailWith(mode.creation == FileCreation::CreateNew ? kErrorFileExists : kErrorCantResolveFilename);
    }
    const auto existing = HostFileInfo(*host);
    if (existing) {
        if (mode.creation == FileCreation::CreateNew) {
            return FailWith(kErrorFileExists);
        }
        // Directories are never opened, and read-only files only in modes that keep the content.
        if (existing->IsDirectory() || (existing->IsReadOnly() && changesContent)) {
            return FailWith(kErrorAccessDenied);
        }
    }
    int flags = AccessFlags(mode.access) | CreationFlags(mode.creation);
    if (!mode.inheritable) {
        flags |= O_CLOEXEC;
    }
    // The check above leaves a moment in which a link may be planted: the open itself refuses it.
    if (refusesLinks) {
        flags |= O_NOFOLLOW;
    }
    // 0600 keeps a created file to its owner; either mode is further reduced by the process umask.
    const int descriptor = ::open(host->c_str(), flags, mode.ownerOnly ? 0600 : 0666);
    if (descriptor < 0) {
        SetLastErrorFromErrno(&*host);
        return false;
    }
    descriptor_ = descriptor;
    access_ = mode.access;
    hostPath_ = *host;
    // As on Windows, success reports already-exists when CreateAlways or OpenAlways found a file:
    // OpenAlways on an existing file returns true with that code.
    const bool reportsExisting =
        existing && (mode.creation == FileCreation::CreateAlways || mode.creation == FileCreation::OpenAlways);
    SetLastError(reportsExisting ? kErrorAlreadyExists : kErrorSuccess);
    return true;
}

bool File::LockExclusive()
{
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    // Never blocks: a lock held elsewhere fails at once with lock-violation, and only EINTR
    // retries.
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return FailWith(kErrorLockViolation);
        }
        if (errno != EINTR) {
            return FailFromErrno();
        }
    }
    return true;
}

bool File::IsNamedBy(std::wstring_view path) const
{
    const auto host = ToHostPath(path);
    struct stat named {};
    struct stat open {};
    // lstat keeps a link from matching the file it points to; the file counts as the same only
    // when device and inode both agree.
    return IsOpen() && host && ::lstat(host->c_str(), &named) == 0 && ::fstat(descriptor_, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool File::Read(void* buffer, std::size_t count, std::size_t& bytesRead)
{
    bytesRead = 0;
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    if (!CanRead()) {
        return FailWith(kErrorAccessDenied);
    }
    auto* bytes = static_cast<char*>(buffer);
    // Loops over short reads until `count` bytes or end of file; reaching the end early still
    // succeeds with a smaller bytesRead, and on error bytesRead holds what arrived before it.
    while (bytesRead < count) {
        const ssize_t got = ::read(descriptor_, bytes + bytesRead, count - bytesRead);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FailFromErrno();
        }
        if (got == 0) {
            break;
        }
        bytesRead += static_cast<std::size_t>(got);
    }
    return true;
}

bool File::Write(const void* buffer, std::size_t count, std::size_t& bytesWritten)
{
    bytesWritten = 0;
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    if (!CanWrite()) {
        return FailWith(kErrorAccessDenied);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    // Writes until every byte is out, so success means bytesWritten equals count.
    while (bytesWritten < count) {
        const ssize_t put = ::write(descriptor_, bytes + bytesWritten, count - bytesWritten);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return FailFromErrno();
        }
        bytesWritten += static_cast<std::size_t>(put);
    }
    return true;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin, std::uint64_t& newPosition)
{
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (position < 0) {
        return FailFromErrno();
    }
    newPosition = static_cast<std::uint64_t>(position);
    return true;
}

bool File::SetEndOfFile()
{
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    if (!CanWrite()) {
        return FailWith(kErrorAccessDenied);
    }
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    // Truncates or extends to the current position: at offset 100 a 500-byte file becomes 100
    // bytes.
    if (position < 0 || ::ftruncate(descriptor_, position) != 0) {
        return FailFromErrno();
    }
    return true;
}

bool File::Flush()
{
    if (!IsOpen()) {
        return FailWith(kErrorInvalidHandle);
    }
    // Devices and pipes have nothing to flush.
    if (::fdatasync(descriptor_) != 0 && errno != EINVAL && errno != EROFS) {
        return FailFromErrno();
    }
    return true;
}

bool File::Close()
{
    if (!IsOpen()) {
        return true;
    }
    // The object reads as closed before close runs, and an interrupted close counts as success.
    const int descriptor = std::exchange(descriptor_, -1);
    access_ = FileAccess::None;
    hostPath_.clear();
    // The descriptor is released even when close reports an error, so it is never retried.
    if (::close(descriptor) != 0 && errno != EINTR) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

// Passes the host path so the error mapping can use the file's name.
bool File::FailFromErrno() const
{
    SetLastErrorFromErrno(&hostPath_);
    return false;
}

}  // namespace platform
