/*
 * Implements the Win32-style file and directory calls on host paths. Each call maps its system
 * path with ToHostPath, runs the matching POSIX call and turns errno into the last error. A path
 * that does not map makes the call fail with no error code set here. Deleting, replacing, moving
 * and removing add checks the host would not make: directories, read-only files and drive roots
 * are refused with access denied before anything is touched.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/DriveTable.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"

namespace platform {

namespace {

bool FailWith(ErrorCode code)
{
    SetLastError(code);
    return false;
}

bool FailFromErrno(const std::string& hostPath)
{
    SetLastErrorFromErrno(&hostPath);
    return false;
}

// `hostPath` is the mapping of `path`, which therefore starts with a known drive letter.
bool IsDriveRoot(std::wstring_view path, const std::string& hostPath)
{
    // The path is a drive root only when its mapping equals that drive's host root string exactly.
    return DriveTable::FromEnvironment().RootOf(path.front()) == hostPath;
}

bool EntryExists(const std::string& hostPath)
{
    struct stat status {};
    // lstat does not follow links, so a dangling link still counts as an existing entry, unlike
    // HostFileInfo.
    return ::lstat(hostPath.c_str(), &status) == 0;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE makes the kernel refuse an existing target, closing the gap after
    // MoveFileEx's own existence check.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Any other errno, EEXIST included, is a real failure that MoveFileEx translates.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // File systems without RENAME_NOREPLACE: the target was checked just before.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool PathFileExists(std::wstring_view path)
{
    // Follows links, so a dangling link reports as not existing.
    return GetFileAttributes(path) != kInvalidFileAttributes;
}

std::uint32_t GetFileAttributes(std::wstring_view path)
{
    FileInfo info;
    return GetFileAttributesEx(path, info) ? info.attributes : kInvalidFileAttributes;
}

bool GetFileAttributesEx(std::wstring_view path, FileInfo& info)
{
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    const auto found = HostFileInfo(*host);
    if (!found) {
        return false;
    }
    info = *found;
    return true;
}

bool IsSymbolicLink(std::wstring_view path)
{
    const auto host = ToHostPath(path);
    return host && IsHostSymbolicLink(*host);
}

bool SetFileAttributes(std::wstring_view path, std::uint32_t attributes)
{
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    struct stat status {};
    if (::stat(host->c_str(), &status) != 0) {
        return FailFromErrno(*host);
    }
    if (S_ISDIR(status.st_mode)) {
        return true;
    }
    const mode_t permissions = status.st_mode & 07777;
    // Worked cases: 0644 set read-only gives 0444; 0444 cleared gives 0644; 0664 cleared stays
    // 0664, since a write bit is already there.
    const mode_t wanted = (attributes & kFileAttributeReadOnly) != 0 ? permissions & ~mode_t{0222}
                          : (permissions & 0222) == 0                  ? permissions | S_IWUSR
                                                                        : permissions;
    // chmod runs only when the mode changes, so asking for the attribute a file already has never
    // fails on permissions.
    if (wanted != permissions && ::chmod(host->c_str(), wanted) != 0) {
        return FailFromErrno(*host);
    }
    return true;
}

bool DeleteFile(std::wstring_view path)
{
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    // A failed lookup is not fatal here; unlink then reports the missing file through errno. The
    // lookup follows links, so a link pointing at a directory is refused too.
    const auto info = HostFileInfo(*host);
    if (info && (info->IsDirectory() || info->IsReadOnly())) {
        return FailWith(kErrorAccessDenied);
    }
    if (::unlink(host->c_str()) != 0) {
        return FailFromErrno(*host);
    }
    return true;
}

bool MoveFileEx(std::wstring_view from, std::wstring_view to, std::uint32_t flags)
{
    const auto hostFrom = ToHostPath(from);
    // The target is mapped only when the source mapped, so the last error comes from the first
    // path that fails.
    const auto hostTo = hostFrom ? ToHostPath(to) : std::nullopt;
    if (!hostFrom || !hostTo) {
        return false;
    }
    if (IsDriveRoot(from, *hostFrom) || IsDriveRoot(to, *hostTo)) {
        return FailWith(kErrorAccessDenied);
    }
    // A missing source fails with lstat's errno before any target check.
    if (!EntryExists(*hostFrom)) {
        return FailFromErrno(*hostFrom);
    }
    const bool replace = (flags & kMoveFileReplaceExisting) != 0;
    // Renaming a path onto itself skips the target check, so it cannot fail with 183.
    if (*hostFrom != *hostTo && EntryExists(*hostTo)) {
        if (!replace) {
            return FailWith(kErrorAlreadyExists);
        }
        const auto target = HostFileInfo(*hostTo);
        if (target && (target->IsDirectory() || target->IsReadOnly())) {
            return FailWith(kErrorAccessDenied);
        }
    }
    const bool moved =
        replace ? ::rename(hostFrom->c_str(), hostTo->c_str()) == 0 : RenameWithoutReplacing(*hostFrom, *hostTo);
    if (moved) {
        return true;
    }
    // EXDEV becomes 17, not the generic errno translation.
    if (errno == EXDEV) {
        return FailWith(kErrorNotSameDevice);
    }
    // Other failures are reported against the target path.
    return FailFromErrno(*hostTo);
}

bool CreateDirectory(std::wstring_view path)
{
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    // A drive cannot be made by creating its root.
    if (IsDriveRoot(path, *host)) {
        // An existing root answers 183, a missing one 3.
        return FailWith(EntryExists(*host) ? kErrorAlreadyExists : kErrorPathNotFound);
    }
    // The umask narrows 0777.
    if (::mkdir(host->c_str(), 0777) != 0) {
        return FailFromErrno(*host);
    }
    return true;
}

bool RemoveDirectory(std::wstring_view path)
{
    const auto host = ToHostPath(path);
    if (!host) {
        return false;
    }
    if (IsDriveRoot(path, *host)) {
        return FailWith(kErrorAccessDenied);
    }
    if (::rmdir(host->c_str()) == 0) {
        return true;
    }
    // rmdir may report a non-empty directory as either ENOTEMPTY or EEXIST; both become 145.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        return FailWith(kErrorDirNotEmpty);
    }
    return FailFromErrno(*host);
}

}  // namespace platform
