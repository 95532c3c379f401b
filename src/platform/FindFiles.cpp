/*
 * Lists directory entries for a Win32-style find pattern. FindFiles splits off the last path
 * component and maps the rest to a host directory. It then either looks up one exact name or walks
 * the directory, testing each name with MatchesWildcard. Each hit takes its FileInfo from
 * HostFileInfo; the hits are sorted by name, and an empty result sets the last error.
 */
#include "platform/FindFiles.h"

#include <algorithm>
#include <filesystem>

#include "platform/LastError.h"
#include "platform/PathMapping.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

bool HasWildcard(std::wstring_view text)
{
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

std::vector<FindData> NoMatch(ErrorCode code)
{
    SetLastError(code);
    return {};
}

}  // namespace

bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern)
{
    // "*.*" matches every name, even one without a dot, which the general loop would reject.
    if (pattern == L"*.*") {
        return true;
    }
    // Greedy matching with a single backtrack point for the last "*" seen.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::wstring_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && FoldCase(pattern[p]) == FoldCase(name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::wstring_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the pattern match the empty rest.
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<FindData> FindFiles(std::wstring_view pattern)
{
    const auto separator = pattern.find_last_of(L"\\/");
    // A pattern with no directory part fails with 3.
    if (separator == std::wstring_view::npos) {
        return NoMatch(kErrorPathNotFound);
    }
    const std::wstring_view namePattern = pattern.substr(separator + 1);
    const auto directory = ToHostPath(pattern.substr(0, separator));
    if (!directory) {
        // A directory that does not map returns empty with no error set here.
        return {};
    }
    std::error_code error;
    if (!std::filesystem::is_directory(*directory, error)) {
        return NoMatch(kErrorPathNotFound);
    }
    std::vector<FindData> found;
    const auto addEntry = [&](const std::filesystem::path& path) {
        // An entry whose stat fails, such as a dangling link, is silently left out.
        if (const auto info = HostFileInfo(path.string())) {
            found.push_back({Utf8ToWide(path.filename().string()), *info});
        }
    };
    if (!HasWildcard(namePattern)) {
        // Without wildcards the name is looked up directly, so its case is matched as ToHostPath
        // maps it, not by MatchesWildcard's folding.
        if (!namePattern.empty() && namePattern != L"." && namePattern != L"..") {
            const auto host = ToHostPath(pattern);
            if (host) {
                addEntry(*host);
            }
        }
    } else {
        // The error_code overload leaves the loop empty when the directory cannot be opened.
        for (const auto& entry : std::filesystem::directory_iterator(*directory, error)) {
            if (MatchesWildcard(Utf8ToWide(entry.path().filename().string()), namePattern)) {
                addEntry(entry.path());
            }
        }
    }
    if (found.empty()) {
        return NoMatch(kErrorFileNotFound);
    }
    // Comparison is by raw wchar_t values, so "B" sorts before "a".
    std::sort(found.begin(), found.end(), [](const FindData& a, const FindData& b) { return a.name < b.name; });
    return found;
}

}  // namespace platform
