#pragma once

#include <cstddef>

namespace samplepackage {

// The image of TovikLauncher.exe, embedded at build time.
extern const unsigned char kLauncherBytes[];
extern const std::size_t kLauncherSize;

}  // namespace samplepackage
