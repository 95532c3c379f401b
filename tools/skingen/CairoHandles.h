// Owning handles for the cairo (and pango) objects the generator holds. Plain RAII types;
// single-threaded like cairo itself.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <memory>

namespace skingen {

// Deleter calling the C library's own release function.
template <auto release>
struct Release
{
    void operator()(auto* object) const { release(object); }
};

template <typename Object, auto release>
using Owned = std::unique_ptr<Object, Release<release>>;

using OwnedSurface = Owned<cairo_surface_t, cairo_surface_destroy>;
using OwnedContext = Owned<cairo_t, cairo_destroy>;
using Pattern = Owned<cairo_pattern_t, cairo_pattern_destroy>;

// The decoded image, or null when the file is missing or not a PNG cairo can read.
inline OwnedSurface LoadPng(const std::filesystem::path& file)
{
    OwnedSurface surface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return surface;
}

}  // namespace skingen
