// A transparent ARGB image being painted: owns the cairo surface and its drawing context.
// One painter at a time; single-threaded like cairo itself.
#pragma once

#include <cairo.h>

#include <filesystem>

#include "CairoHandles.h"

namespace skingen {

class Canvas
{
public:
    Canvas(int width, int height);

    cairo_t* Context() const { return context.get(); }
    cairo_surface_t* Surface() const { return surface.get(); }
    int Width() const { return width; }
    int Height() const { return height; }

    // Throws std::runtime_error naming the file when it cannot be written.
    void WritePng(const std::filesystem::path& file) const;

private:
    int width;
    int height;
    OwnedSurface surface;
    OwnedContext context;
};

}  // namespace skingen
