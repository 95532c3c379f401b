/*
 * Declares lookup of an environment variable, empty when unset, and setting one.
 */
#pragma once

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name);
void SetEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace platform
