#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whole-file reads and crash-safe whole-file writes by host path, for the small stores of the
// platform (profile files, the registry).
namespace platform {

// Fails with the last error set (2 or 3 when missing, 5 for a directory).
std::optional<std::string> ReadWholeFile(const std::string& hostPath);

// Writes a temporary file beside the target, syncs it and renames it over the target, so that a
// crash leaves either the old or the new content. A read-only target fails with 5 and is kept;
// an existing target keeps its permissions.
bool ReplaceWholeFile(const std::string& hostPath, std::string_view content);

}  // namespace platform
