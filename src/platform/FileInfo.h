#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// What GetFileAttributesEx and FindFiles report about one entry. `lastWriteTime` is a FILETIME:
// 100-nanosecond intervals since 1601-01-01 UTC. A regular file is read-only when none of its
// permission bits allows writing.
struct FileInfo {
    std::uint32_t attributes = kFileAttributeNormal;
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0;

    bool IsDirectory() const { return (attributes & kFileAttributeDirectory) != 0; }
    bool IsReadOnly() const { return (attributes & kFileAttributeReadOnly) != 0; }
};

// Follows symbolic links. Fails with the last error set from errno (2 or 3 when missing).
std::optional<FileInfo> HostFileInfo(const std::string& hostPath);

// The entry itself is a symbolic link (dangling or not); false when there is none.
bool IsHostSymbolicLink(const std::string& hostPath);

}  // namespace platform
