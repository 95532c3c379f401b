/*
 * Converts one host stat result into the Win32-style FileInfo that the file system and find calls
 * report, and tests for a symbolic link without following it.
 */
#include "platform/FileInfo.h"

#include <sys/stat.h>

#include "platform/LastError.h"

namespace platform {

namespace {

// FILETIME of 1970-01-01 UTC.
constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;

}  // namespace

std::optional<FileInfo> HostFileInfo(const std::string& hostPath)
{
    struct stat status {};
    if (::stat(hostPath.c_str(), &status) != 0) {
        SetLastErrorFromErrno(&hostPath);
        return std::nullopt;
    }
    FileInfo info;
    // A directory keeps size 0 and never gets the read-only bit, whatever its permission bits say.
    if (S_ISDIR(status.st_mode)) {
        info.attributes = kFileAttributeDirectory;
    } else {
        info.size = static_cast<std::uint64_t>(status.st_size);
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            info.attributes = kFileAttributeReadOnly;
        }
    }
    // Seconds become 100-nanosecond ticks and nanoseconds are cut down to whole ticks: tv_sec 1
    // with tv_nsec 250 gives the epoch constant plus 10000002.
    info.lastWriteTime = static_cast<std::uint64_t>(kUnixEpochAsFileTime + status.st_mtim.tv_sec * 10000000LL +
                                                    status.st_mtim.tv_nsec / 100);
    return info;
}

bool IsHostSymbolicLink(const std::string& hostPath)
{
    struct stat status {};
    return ::lstat(hostPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace platform
