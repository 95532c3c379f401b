// The table of every image the skin archive holds: file name, size and painter. The sizes are
// the ones the two markups and the installer's image descriptions draw them at. Read-only
// after first use; any thread.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace skingen {

struct SkinImage
{
    std::string name;
    int width = 0;
    int height = 0;
    std::function<void(cairo_t*, int width, int height)> paint;
};

const std::vector<SkinImage>& SkinImages();

// Every image also comes drawn at twice its size, for displays at scale 2 and above: "a.png"
// has "a@2x.png" beside it.
inline constexpr int kHiDpiFactor = 2;
std::string HiDpiName(const std::string& name);

// Named by the markup or the program but deliberately left out of the archive: a missing
// image draws nothing, and those areas are meant to stay empty.
const std::vector<std::string>& AbsentImages();

}  // namespace skingen
