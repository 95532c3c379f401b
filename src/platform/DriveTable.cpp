/*
 * Translates between drive-letter paths and host paths using a map from upper-case letter to
 * normalised host root. FromEnvironment builds the map from the home directory, the host root and
 * the VNMINI_DRIVES list. ToHostPath checks the drive prefix, resolves the rest with
 * ResolveComponents and joins it onto the root, while ToSystemPath picks the drive with the
 * longest root containing a host path; failures set the last error and return nothing.
 */
#include "platform/DriveTable.h"

#include <filesystem>
#include <vector>

#include "platform/Environment.h"
#include "platform/HomeDirectories.h"
#include "platform/LastError.h"
#include "platform/TextConversion.h"

namespace platform {

namespace {

// Makes the root absolute against the current directory, removes . and .. lexically, and strips
// trailing slashes except for a lone "/": "/mnt/games/" becomes "/mnt/games".
std::string NormalizeRoot(const std::string& root)
{
    std::error_code ignored;
    std::filesystem::path path = std::filesystem::absolute(root, ignored).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Only ASCII a to z are folded; every other character is returned as it is.
wchar_t UpperLetter(wchar_t c)
{
    if (c >= L'a' && c <= L'z') {
        return static_cast<wchar_t>(c - L'a' + L'A');
    }
    return c;
}

bool IsDriveLetter(wchar_t c)
{
    const wchar_t upper = UpperLetter(c);
    return upper >= L'A' && upper <= L'Z';
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Rejects control characters below 0x20 and the characters Windows reserves in names.
bool IsValidComponent(std::wstring_view component)
{
    for (const wchar_t c : component) {
        if (c < 0x20 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos) {
            return false;
        }
    }
    return true;
}

// Adds or replaces drives from "D=/mnt/games;E=/data"; malformed entries are skipped.
void ApplyDriveList(std::map<wchar_t, std::string>& roots, const std::string& driveList)
{
    std::size_t start = 0;
    // Using <= lets the text after the last ';' form an entry; an empty list makes one empty
    // entry, which is skipped.
    while (start <= driveList.size()) {
        const std::size_t end = std::min(driveList.find(';', start), driveList.size());
        const std::string entry = driveList.substr(start, end - start);
        start = end + 1;
        // An entry needs a letter, '=' and a non-empty root: "d=/x;;E" sets D to "/x" and skips
        // the empty entry and "E". Lower-case letters are folded, and a later entry for the same
        // letter wins.
        if (entry.size() < 3 || entry[1] != '=' || !IsDriveLetter(static_cast<wchar_t>(entry[0]))) {
            continue;
        }
        roots[UpperLetter(static_cast<wchar_t>(entry[0]))] = NormalizeRoot(entry.substr(2));
    }
}

}  // namespace

DriveTable DriveTable::FromEnvironment()
{
    // Defaults go in first, so VNMINI_DRIVES can also replace C: or Z:.
    std::map<wchar_t, std::string> roots{{L'C', NormalizeRoot(UserHomeDirectory())}, {L'Z', std::string("/")}};
    if (const auto driveList = GetEnvironmentVariable("VNMINI_DRIVES")) {
        ApplyDriveList(roots, *driveList);
    }
    return DriveTable(std::move(roots));
}

std::optional<std::string> DriveTable::RootOf(wchar_t letter) const
{
    const auto found = roots_.find(UpperLetter(letter));
    if (found == roots_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The returned views point into `rest`, which must outlive them. "\a\.\b\..\c" gives a and c; a
// ".." at the top is dropped, and `accept` is only asked about named components.
std::optional<std::vector<std::wstring_view>> DriveTable::ResolveComponents(std::wstring_view rest,
                                                                          bool (*accept)(std::wstring_view))
{
    std::vector<std::wstring_view> components;
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        const std::wstring_view component = rest.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == L".") {
            continue;
        }
        if (component == L"..") {
            if (!components.empty()) {
                components.pop_back();
            }
            continue;
        }
        if (accept != nullptr && !accept(component)) {
            return std::nullopt;
        }
        components.push_back(component);
    }
    return components;
}

std::optional<std::string> DriveTable::ToHostPath(std::wstring_view systemPath) const
{
    // Needs a letter and ':' at the start; anything shorter or without them fails with
    // path-not-found.
    if (systemPath.size() < 2 || systemPath[1] != L':' || !IsDriveLetter(systemPath[0])) {
        SetLastError(kErrorPathNotFound);
        return std::nullopt;
    }
    const auto root = RootOf(systemPath[0]);
    const std::wstring_view rest = systemPath.substr(2);
    // The rest must be empty or start with a separator, so a drive-relative "D:foo" fails like an
    // unknown drive.
    if (!root || (!rest.empty() && !IsSeparator(rest.front()))) {
        SetLastError(kErrorPathNotFound);
        return std::nullopt;
    }
    const auto components = ResolveComponents(rest, &IsValidComponent);
    if (!components) {
        SetLastError(kErrorInvalidName);
        return std::nullopt;
    }
    std::string host = *root;
    for (const auto component : *components) {
        // The check keeps the root "/" from giving a double slash: with Z at "/", "Z:\etc" becomes
        // "/etc", while D at "/mnt/games" turns "D:\Games\x" into "/mnt/games/Games/x".
        if (host.back() != '/') {
            host += '/';
        }
        host += WideToUtf8(component);
    }
    return host;
}

std::optional<std::wstring> DriveTable::ToSystemPath(const std::string& hostPath) const
{
    const std::string host = NormalizeRoot(hostPath);
    const std::pair<const wchar_t, std::string>* best = nullptr;
    for (const auto& drive : roots_) {
        const std::string& root = drive.second;
        // Matching root + "/" keeps "/data" from claiming "/data2", and the root "/" holds every
        // path. On equal lengths the first letter in map order stays chosen.
        const bool holds = root == "/" || host == root || host.starts_with(root + "/");
        if (holds && (best == nullptr || root.size() > best->second.size())) {
            best = &drive;
        }
    }
    if (best == nullptr) {
        SetLastError(kErrorPathNotFound);
        return std::nullopt;
    }
    // With C at "/home/u", "/home/u/docs/a" leaves "/docs/a", which becomes "docs\a" and then
    // "C:\docs\a"; the root itself gives "C:\".
    std::wstring rest = Utf8ToWide(host.substr(std::min(best->second.size(), host.size())));
    while (!rest.empty() && rest.front() == L'/') {
        rest.erase(0, 1);
    }
    for (auto& c : rest) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return std::wstring(1, best->first) + L":\\" + rest;
}

}  // namespace platform
