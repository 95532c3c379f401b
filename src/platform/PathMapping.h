#pragma once

#include <optional>
#include <string>
#include <string_view>

// System paths ("D:\Games\x") and host paths through the drive table of the environment
// (DriveTable::FromEnvironment, read on every call).
namespace platform {

// Fails with the last error set (3 path not found, 123 invalid name); see DriveTable.
std::optional<std::string> ToHostPath(std::wstring_view systemPath);

// Empty with the last error 3 when no drive holds the host path.
std::wstring ToSystemPath(const std::string& hostPath);

// The running program as a system path; empty on failure.
std::wstring GetModuleFileName();

// The directory of the running program as a system path, without a trailing separator except
// for a drive root ("C:\").
std::wstring GetModuleDirectory();

}  // namespace platform
