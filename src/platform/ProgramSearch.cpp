/*
 * Searches the colon-separated directories of PATH in order and returns the first candidate that
 * is a regular file this process may execute, or nothing when no directory holds one.
 */
#include "platform/ProgramSearch.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "platform/Environment.h"

namespace platform {

std::optional<std::string> FindProgramOnPath(const std::string& name)
{
    std::istringstream directories(GetEnvironmentVariable("PATH").value_or(""));
    for (std::string directory; std::getline(directories, directory, ':');) {
        // Empty entries, as in "a::b" or a trailing colon, are skipped, so the current directory
        // is never searched.
        if (directory.empty()) {
            continue;
        }
        const std::string candidate = (std::filesystem::path(directory) / name).string();
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace platform
