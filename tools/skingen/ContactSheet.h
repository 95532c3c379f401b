// Renders one overview PNG of a skin directory: mock-ups of both windows put together from the
// images the way the markups place them, and every image on a checkerboard with its name and
// size. For looking at the skin as a whole; never part of the archive. Single-threaded.
#pragma once

#include <filesystem>

namespace skingen {

// Throws std::runtime_error when an image of the table cannot be read or the sheet written.
void WriteContactSheet(const std::filesystem::path& skinDirectory, const std::filesystem::path& output);

}  // namespace skingen
