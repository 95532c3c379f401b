#pragma once

#include <filesystem>
#include <string>

namespace samplepackage {

// The installer hands the package Windows-style directories ("C:\Games\Tovik"). They map to
// host directories through the same drive table the installer uses: C: is $HOME, Z: is /,
// and VNMINI_DRIVES ("D=/mnt/games;E=/data") adds or replaces drives. A host path passes
// through unchanged.
std::filesystem::path ToHostPath(const std::string& path);

}  // namespace samplepackage
