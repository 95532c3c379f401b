#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace samplepackage {

// A package told to fail. The deployment can serve the sample package with a mark at the very
// end of its bytes; the package, finding the mark at the end of its own image, installs nothing
// and exits with the code the mark names. The mark lies past the program's own segments, like
// the padding, so the loader never reads it, and an image without it ends in anything but it.
// Codes run from 0 to 255 (0: a package that claims success and installs nothing).
std::string PackageExitCodeMark(int exitCode);
std::optional<int> ReadPackageExitCodeMark(const std::filesystem::path& image);

}  // namespace samplepackage
