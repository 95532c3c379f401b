#pragma once

#include <optional>
#include <string>

namespace platform {

// The host path of an executable `name` in the directories of PATH, as a shell would find it.
std::optional<std::string> FindProgramOnPath(const std::string& name);

}  // namespace platform
