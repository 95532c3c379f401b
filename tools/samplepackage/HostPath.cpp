#include "samplepackage/HostPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace samplepackage {
namespace {

std::map<char, std::string> DriveTable()
{
    std::map<char, std::string> drives;
    if (const char* home = std::getenv("HOME")) {
        drives['C'] = home;
    }
    drives['Z'] = "/";
    const char* configured = std::getenv("VNMINI_DRIVES");
    std::istringstream entries(configured ? configured : "");
    std::string entry;
    while (std::getline(entries, entry, ';')) {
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

}  // namespace

std::filesystem::path ToHostPath(const std::string& path)
{
    if (!HasDriveLetter(path)) {
        return path;
    }
    const auto drives = DriveTable();
    const auto drive = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    if (drive == drives.end()) {
        return {};
    }
    std::string rest = path.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(rest.begin());
    }
    return std::filesystem::path(drive->second) / rest;
}

}  // namespace samplepackage
