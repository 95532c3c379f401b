/*
 * Reports drives from a table rebuilt from the environment on each call, counting a drive only
 * while its root is an existing directory, and measures free space with statvfs on the mapped host
 * path.
 */
#include "platform/Drives.h"

#include <sys/statvfs.h>

#include <filesystem>

#include "platform/DriveTable.h"
#include "platform/LastError.h"
#include "platform/PathMapping.h"

namespace platform {

namespace {

bool RootExists(const std::string& root)
{
    std::error_code ignored;
    return std::filesystem::is_directory(root, ignored);
}

}  // namespace

std::uint32_t GetLogicalDrives()
{
    std::uint32_t mask = 0;
    const DriveTable table = DriveTable::FromEnvironment();
    for (const auto& [letter, root] : table.Roots()) {
        if (RootExists(root)) {
            // The bit index is the letter's distance from A: with only C and Z present the mask is
            // 0x02000004.
            mask |= 1u << (letter - L'A');
        }
    }
    return mask;
}

std::vector<std::wstring> GetLogicalDriveStrings()
{
    std::vector<std::wstring> drives;
    const std::uint32_t mask = GetLogicalDrives();
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        if ((mask & (1u << (letter - L'A'))) != 0) {
            drives.push_back(std::wstring(1, letter) + L":\\");
        }
    }
    return drives;
}

std::uint32_t GetDriveType(std::wstring_view rootPath)
{
    // Accepts "D:", "D:\" and "D:/"; the letter is case-folded by RootOf, and a non-letter finds
    // no root.
    const bool isRoot = (rootPath.size() == 2 || (rootPath.size() == 3 && (rootPath[2] == L'\\' || rootPath[2] == L'/'))) &&
                        rootPath[1] == L':';
    if (!isRoot) {
        return kDriveNoRootDir;
    }
    const auto root = DriveTable::FromEnvironment().RootOf(rootPath[0]);
    return root && RootExists(*root) ? kDriveFixed : kDriveNoRootDir;
}

bool GetDiskFreeSpaceEx(std::wstring_view directory, DiskSpace& space)
{
    const auto host = ToHostPath(directory);
    if (!host) {
        return false;
    }
    struct statvfs status {};
    if (::statvfs(host->c_str(), &status) != 0) {
        const ErrorCode code = ErrorFromErrno(errno, &*host);
        // A missing directory is reported as path-not-found, code 3, rather than file-not-found.
        SetLastError(code == kErrorFileNotFound ? kErrorPathNotFound : code);
        return false;
    }
    // Sizes are in fragment units, falling back to the block size when that is zero: 1000
    // available units of 4096 bytes give 4,096,000 free bytes. f_bavail counts what an
    // unprivileged user may use, f_bfree all free space.
    const std::uint64_t unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    space.freeBytesAvailable = static_cast<std::uint64_t>(status.f_bavail) * unit;
    space.totalBytes = static_cast<std::uint64_t>(status.f_blocks) * unit;
    space.totalFreeBytes = static_cast<std::uint64_t>(status.f_bfree) * unit;
    return true;
}

}  // namespace platform
