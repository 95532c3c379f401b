#pragma once

#include <filesystem>
#include <string>

namespace samplepackage {

// The installer hands the package Windows-style directories ("C:\Games\Tovik"). They map to
// host directories through the same drive table the installer uses: C: is $HOME, Z: is /,
// and VNMINI_DRIVES ("D=/mnt/games;E=/data") adds or replaces drives. A host path passes
// through unchanged. A Windows-style path whose ".." climbs above its drive's root names no
// directory of that drive, so it has no host directory either (an installer that passes one
// on has failed to normalise it), nor has one holding a character Windows refuses in a name.
struct HostPath {
    std::filesystem::path path;  // empty when there is none
    std::string problem;         // why there is none
};

HostPath ToHostPath(const std::string& path);

}  // namespace samplepackage
