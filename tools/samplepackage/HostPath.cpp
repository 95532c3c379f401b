/*
 * Maps an installer's Windows-style path to a host path. A path without a drive letter is returned
 * as it is. One with a letter looks up its drive in a table built afresh from the environment on
 * each call, folds its components ("." dropped, ".." removing the one before) and appends them to
 * the drive's host directory. Failures come back as an empty path with a message, never as an
 * exception.
 */
#include "samplepackage/HostPath.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace samplepackage {
namespace {

std::map<char, std::string> DriveTable()
{
    // Later entries replace earlier ones, so VNMINI_DRIVES can override C: and Z:. Without HOME
    // there is no C: unless the variable adds one.
    std::map<char, std::string> drives;
    if (const char* home = std::getenv("HOME")) {
        drives['C'] = home;
    }
    drives['Z'] = "/";
    const char* configured = std::getenv("VNMINI_DRIVES");
    std::istringstream entries(configured ? configured : "");
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        // Entries such as "D=" or "Dx/mnt" are skipped. The letter itself is not checked, only
        // upper-cased, so "d=/mnt/games" sets D.
        if (entry.size() < 3 || entry[1] != '=') {
            continue;
        }
        drives[static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])))] = entry.substr(2);
    }
    return drives;
}

bool HasDriveLetter(const std::string& path)
{
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// What Windows refuses in a file name: a directory holding one could never have been made there.
bool IsForbiddenInName(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

}  // namespace

HostPath ToHostPath(const std::string& path)
{
    if (!HasDriveLetter(path)) {
        return {path, {}};
    }
    const auto drives = DriveTable();
    const auto drive = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    if (drive == drives.end()) {
        return {{}, "no drive " + path.substr(0, 2) + " in the drive table"};
    }
    std::vector<std::string> components;
    std::string component;
    // Runs one past the end so that the last component is flushed. With the default table,
    // "C:\Games\..\Tovik" yields [Tovik] and so $HOME/Tovik. Text right after the colon, as in
    // "C:Tovik", is read as a component under the drive's root.
    for (std::size_t i = 2; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            if (IsForbiddenInName(path[i])) {
                return {{}, "\"" + path + "\" holds a character no Windows file name may hold"};
            }
            component += path[i];
            continue;
        }
        if (component == "..") {
            if (components.empty()) {
                return {{}, "\"" + path + "\" climbs above the root of its drive"};
            }
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        component.clear();
    }
    std::filesystem::path host(drive->second);
    for (const auto& name : components) {
        host /= name;
    }
    return {host, {}};
}

}  // namespace samplepackage
