/*
 * Reads and sets process environment variables through the C library.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name)
{
    // The value is copied at once, since getenv's storage can change with later environment
    // updates.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void SetEnvironmentVariable(const std::string& name, const std::string& value)
{
    ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace platform
