/*
 * Reads a whole file in 64 KiB chunks and replaces a file through a uniquely named temporary
 * sibling. The temporary is written, given the old mode, synced and then renamed over the target.
 * Every failure sets the last error from errno together with the host path, and a failed replace
 * unlinks its temporary. Reads and writes interrupted by a signal are retried.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/LastError.h"

namespace platform {

namespace {

bool FailFromErrno(const std::string& hostPath)
{
    SetLastErrorFromErrno(&hostPath);
    return false;
}

// Loops because write may store fewer bytes than asked. A real error returns false and leaves
// errno for the caller.
bool WriteAll(int descriptor, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t put = ::write(descriptor, content.data(), content.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Creates a new temporary file beside `hostPath`; returns its descriptor and name.
int CreateTemporarySibling(const std::string& hostPath, std::string& temporaryPath)
{
    // Names are the target plus ".tmp" plus a random number. O_EXCL never reuses an existing file;
    // a collision retries up to 16 times, and any other error returns -1 at once.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = hostPath + ".tmp" + std::to_string(random());
        const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& hostPath)
{
    const int descriptor = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        SetLastErrorFromErrno(&hostPath);
        return std::nullopt;
    }
    std::string content;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            SetLastErrorFromErrno(&hostPath);
            ::close(descriptor);
            return std::nullopt;
        }
        // End of file. An empty file yields an empty string, not nullopt.
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    return content;
}

bool ReplaceWholeFile(const std::string& hostPath, std::string_view content)
{
    struct stat existing {};
    const bool exists = ::stat(hostPath.c_str(), &existing) == 0;
    // A directory, or a target with no write bit for anyone, fails before a temporary is made.
    if (exists && (S_ISDIR(existing.st_mode) || (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    std::string temporaryPath;
    const int descriptor = CreateTemporarySibling(hostPath, temporaryPath);
    if (descriptor < 0) {
        return FailFromErrno(hostPath);
    }
    // Only an existing target's mode bits (07777) are copied; a new file keeps the open mode minus
    // the umask. fsync runs before rename so the data is on disk before the name points to it.
    const bool written = WriteAll(descriptor, content) && (!exists || ::fchmod(descriptor, existing.st_mode & 07777) == 0) &&
                         ::fsync(descriptor) == 0;
    // Saved because close may overwrite errno.
    const int writeError = errno;
    ::close(descriptor);
    if (!written || ::rename(temporaryPath.c_str(), hostPath.c_str()) != 0) {
        // The rename's errno when writing succeeded, otherwise the saved write error.
        const int failure = written ? errno : writeError;
        ::unlink(temporaryPath.c_str());
        SetLastError(ErrorFromErrno(failure, &hostPath));
        return false;
    }
    return true;
}

}  // namespace platform
