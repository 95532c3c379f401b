/*
 * Finds the user's home directory and the platform's data directory, reading the environment on
 * each call and falling back to the password database, then to "/".
 */
#include "platform/HomeDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/Environment.h"

namespace platform {

namespace {

std::string HomeFromPasswordDatabase()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // The fixed 16384-byte buffer is tried once; an entry needing more fails and gives "/".
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr) {
        return "/";
    }
    return result->pw_dir;
}

}  // namespace

std::string UserHomeDirectory()
{
    const auto home = GetEnvironmentVariable("HOME");
    if (home && !home->empty()) {
        return *home;
    }
    return HomeFromPasswordDatabase();
}

std::string VnminiHome()
{
    const auto configured = GetEnvironmentVariable("VNMINI_HOME");
    if (configured && !configured->empty()) {
        return *configured;
    }
    // HOME "/home/u" gives "/home/u/.local/share/vnmini".
    return UserHomeDirectory() + "/.local/share/vnmini";
}

}  // namespace platform
