#pragma once

#include <cstdint>
#include <string_view>

#include "platform/FileInfo.h"

// Files and directories by system path. Each call returns false (or kInvalidFileAttributes) on
// failure with the Win32 code in the last error: 2 file not found, 3 path not found, 5 access
// denied (a directory where a file is expected, a read-only file to delete or replace, a drive
// root to remove or move), 183 already exists, 145 directory not empty.
namespace platform {

inline constexpr std::uint32_t kMoveFileReplaceExisting = 0x1;

bool PathFileExists(std::wstring_view path);
std::uint32_t GetFileAttributes(std::wstring_view path);
bool GetFileAttributesEx(std::wstring_view path, FileInfo& info);
// The entry at `path` is itself a symbolic link (the calls above report what it points to).
bool IsSymbolicLink(std::wstring_view path);

// Only the read-only attribute has an effect: set, it removes every write permission bit of a
// regular file; cleared, it gives the owner write permission back. Directories are left alone.
bool SetFileAttributes(std::wstring_view path, std::uint32_t attributes);

bool DeleteFile(std::wstring_view path);

// Renames a file or directory. Without kMoveFileReplaceExisting an existing target fails with 183;
// with it, a directory or read-only file as target fails with 5. Moving between host file systems
// fails with 17 (not the same device).
bool MoveFileEx(std::wstring_view from, std::wstring_view to, std::uint32_t flags);

// The root of a drive whose host directory is missing is never created: 3.
bool CreateDirectory(std::wstring_view path);
bool RemoveDirectory(std::wstring_view path);

}  // namespace platform
