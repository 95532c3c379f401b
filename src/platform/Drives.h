#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The drives of the drive table as Windows presents them. A drive exists when its host directory
// does; every existing drive is a fixed disk.
namespace platform {

inline constexpr std::uint32_t kDriveUnknown = 0;
inline constexpr std::uint32_t kDriveNoRootDir = 1;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;

// Bit 0 is A:, bit 25 is Z:.
std::uint32_t GetLogicalDrives();
// "C:\", "D:\", ... in letter order.
std::vector<std::wstring> GetLogicalDriveStrings();
// `rootPath` is "D:\" or "D:"; anything else, or a missing drive, is kDriveNoRootDir.
std::uint32_t GetDriveType(std::wstring_view rootPath);

struct DiskSpace {
    std::uint64_t freeBytesAvailable = 0;  // to this user
    std::uint64_t totalBytes = 0;
    std::uint64_t totalFreeBytes = 0;
};

// `directory` is any existing directory of the drive, or the drive itself ("D:"); a missing one
// fails with 3.
bool GetDiskFreeSpaceEx(std::wstring_view directory, DiskSpace& space);

}  // namespace platform
