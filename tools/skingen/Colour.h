// Colours of the skin, as cairo wants them: four doubles in 0..1. Plain values; any thread.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "CairoHandles.h"

namespace skingen {

struct Colour
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Colour Rgb(std::uint32_t rgb, double alpha = 1.0)
    {
        return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
    }

    constexpr Colour WithAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }
};

inline void SetSource(cairo_t* cr, const Colour& colour)
{
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

inline void AddStop(cairo_pattern_t* pattern, double offset, const Colour& colour)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, colour.red, colour.green, colour.blue, colour.alpha);
}

inline Pattern LinearGradient(double x0, double y0, double x1, double y1)
{
    return Pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
}

// One palette for every image, so that the window reads as one piece. The navy and the link
// blue are the colours the markups already use for the message box title and the links.
namespace palette {
inline constexpr Colour kNavy = Colour::Rgb(0x00396a);
inline constexpr Colour kDeepBlue = Colour::Rgb(0x0b4a8f);
inline constexpr Colour kBrand = Colour::Rgb(0x1890ff);
inline constexpr Colour kBrandLight = Colour::Rgb(0x40a9ff);
inline constexpr Colour kBrandDark = Colour::Rgb(0x096dd9);
inline constexpr Colour kBrandDeeper = Colour::Rgb(0x0958b3);
inline constexpr Colour kLink = Colour::Rgb(0x00aaff);
inline constexpr Colour kLinkDark = Colour::Rgb(0x0077cc);
inline constexpr Colour kWhite = Colour::Rgb(0xffffff);
inline constexpr Colour kText = Colour::Rgb(0x444343);
inline constexpr Colour kBorder = Colour::Rgb(0xc5ccd6);
inline constexpr Colour kBoxBorder = Colour::Rgb(0xa9b1bc);
inline constexpr Colour kTrack = Colour::Rgb(0xe6ebf2);
inline constexpr Colour kFace = Colour::Rgb(0xf5f7fa);
inline constexpr Colour kFaceShade = Colour::Rgb(0xe9edf2);
inline constexpr Colour kHoverFace = Colour::Rgb(0xe6f4ff);
inline constexpr Colour kAmber = Colour::Rgb(0xfaad14);
inline constexpr Colour kCloseRed = Colour::Rgb(0xe5484d);
inline constexpr Colour kCloseRedDark = Colour::Rgb(0xc42b30);
}  // namespace palette

}  // namespace skingen
