// Checks a skin directory: every image of the table present at its size, nothing else but
// the two markups beside them, the deliberately absent images absent, and every image
// description of the markups and of the installer's code naming an image that exists, with
// its source rectangle inside that image. Used by the build's test and by hand after editing.
// Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skingen {

// Returns one line per problem; empty when the directory is a complete, consistent skin.
std::vector<std::string> CheckSkinDirectory(const std::filesystem::path& directory);

}  // namespace skingen
