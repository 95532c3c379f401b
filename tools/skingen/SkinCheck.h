// Checks a skin directory against the image table: every image present at its size, the
// deliberately absent ones absent. Used by the build's test and by hand after editing.
// Stateless; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skingen {

// Returns one line per problem; empty when the directory matches the table.
std::vector<std::string> CheckSkinDirectory(const std::filesystem::path& directory);

}  // namespace skingen
