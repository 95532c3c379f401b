#include "SkinCheck.h"

#include <cairo.h>

#include <memory>

#include "SkinImages.h"

namespace skingen {
namespace {

struct SurfaceRelease
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

std::string CheckImage(const std::filesystem::path& file, const SkinImage& image)
{
    if (!std::filesystem::exists(file)) {
        return image.name + ": missing";
    }
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return image.name + ": not a readable PNG";
    }
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    if (width != image.width || height != image.height) {
        return image.name + ": " + std::to_string(width) + "x" + std::to_string(height) + ", expected " +
               std::to_string(image.width) + "x" + std::to_string(image.height);
    }
    return {};
}

}  // namespace

std::vector<std::string> CheckSkinDirectory(const std::filesystem::path& directory)
{
    std::vector<std::string> problems;
    for (const SkinImage& image : SkinImages()) {
        if (std::string problem = CheckImage(directory / image.name, image); !problem.empty()) {
            problems.push_back(std::move(problem));
        }
    }
    for (const std::string& name : AbsentImages()) {
        if (std::filesystem::exists(directory / name)) {
            problems.push_back(name + ": present, but must stay out of the archive");
        }
    }
    return problems;
}

}  // namespace skingen
