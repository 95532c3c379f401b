#pragma once

#include <string>

namespace platform {

// The user's home directory: HOME, or the password database when HOME is unset.
std::string UserHomeDirectory();

// Where the platform keeps its own state (registry, special folders): VNMINI_HOME, by default
// ~/.local/share/vnmini. Read on every call so that tests can redirect it.
std::string VnminiHome();

}  // namespace platform
