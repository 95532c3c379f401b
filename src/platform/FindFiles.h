#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileInfo.h"

namespace platform {

struct FindData {
    std::wstring name;
    FileInfo info;
};

// Lists the entries that match the last component of `pattern` ("D:\dir\*", "D:\dir\*.tvdt",
// "D:\dir\name"), sorted by name. "*" matches any run of characters, "?" one character, "*.*"
// everything; matching ignores case. "." and ".." are never listed. When nothing matches the
// result is empty and the last error is 2, or 3 when the directory is missing.
std::vector<FindData> FindFiles(std::wstring_view pattern);

// The wildcard test FindFiles applies to each name.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);

}  // namespace platform
