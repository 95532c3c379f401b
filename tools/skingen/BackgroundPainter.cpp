#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "Colour.h"
#include "Painters.h"
#include "Shapes.h"

namespace skingen {
namespace {

// The blue area ends in a wave well above the install button (y 235) and the option row, so
// that both sit on white and the page reads as a header over a plain form.
void WavePath(cairo_t* cr, int width, double rightY, double leftY, double dip)
{
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, width, 0);
    cairo_line_to(cr, width, rightY);
    cairo_curve_to(cr, width * 0.74, rightY + dip, width * 0.32, leftY - dip * 0.9, 0, leftY);
    cairo_close_path(cr);
}

void PaintHeader(cairo_t* cr, int width)
{
    WavePath(cr, width, 196, 226, 40);
    SetSource(cr, palette::kBrand.WithAlpha(0.16));
    cairo_fill(cr);

    WavePath(cr, width, 176, 212, 44);
    const Pattern gradient = LinearGradient(0, 0, width * 0.8, 260);
    AddStop(gradient.get(), 0, palette::kNavy);
    AddStop(gradient.get(), 0.55, palette::kDeepBlue);
    AddStop(gradient.get(), 1, palette::kBrand);
    cairo_set_source(cr, gradient.get());
    cairo_fill_preserve(cr);
}

// Large, faint circles: enough to keep the header from looking flat, too faint to compete
// with the emblem. The header path is the clip.
void PaintHeaderShapes(cairo_t* cr)
{
    cairo_save(cr);
    cairo_clip(cr);
    constexpr double fullTurn = 2 * std::numbers::pi;
    SetSource(cr, palette::kWhite.WithAlpha(0.06));
    cairo_arc(cr, 478, 34, 118, 0, fullTurn);
    cairo_fill(cr);
    SetSource(cr, palette::kWhite.WithAlpha(0.05));
    cairo_arc(cr, 54, 200, 84, 0, fullTurn);
    cairo_fill(cr);
    SetSource(cr, palette::kWhite.WithAlpha(0.09));
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, 430, 150, 58, 0, fullTurn);
    cairo_stroke(cr);
    cairo_arc(cr, 112, 46, 26, 0, fullTurn);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// A white tile with a download arrow into a tray: the installer's one picture.
void PaintEmblem(cairo_t* cr, double centreX, double centreY)
{
    constexpr double fullTurn = 2 * std::numbers::pi;
    SetSource(cr, palette::kWhite.WithAlpha(0.07));
    cairo_arc(cr, centreX, centreY, 56, 0, fullTurn);
    cairo_fill(cr);
    SetSource(cr, palette::kWhite.WithAlpha(0.10));
    cairo_arc(cr, centreX, centreY, 45, 0, fullTurn);
    cairo_fill(cr);

    constexpr double tile = 58;
    const Box tileBox{centreX - tile / 2, centreY - tile / 2, tile, tile};
    SetSource(cr, palette::kNavy.WithAlpha(0.25));
    RoundedRectangle(cr, {tileBox.x, tileBox.y + 3, tile, tile}, 15);
    cairo_fill(cr);
    SetSource(cr, palette::kWhite);
    RoundedRectangle(cr, tileBox, 15);
    cairo_fill(cr);

    SetSource(cr, palette::kBrand);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 5);
    cairo_move_to(cr, centreX, centreY - 16);
    cairo_line_to(cr, centreX, centreY + 7);
    cairo_move_to(cr, centreX - 10, centreY - 3);
    cairo_line_to(cr, centreX, centreY + 7);
    cairo_line_to(cr, centreX + 10, centreY - 3);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, centreX - 15, centreY + 12);
    cairo_line_to(cr, centreX - 15, centreY + 16);
    cairo_line_to(cr, centreX + 15, centreY + 16);
    cairo_line_to(cr, centreX + 15, centreY + 12);
    cairo_stroke(cr);
}

}  // namespace

void PaintWelcomeBackground(cairo_t* cr, int width, int /*height*/)
{
    SetSource(cr, palette::kWhite);
    cairo_paint(cr);
    PaintHeader(cr, width);
    PaintHeaderShapes(cr);
    PaintEmblem(cr, width / 2.0, 104);
}

// Dark at the window's edge, fading outwards over each border of the nine-grid (5,4,5,6
// pixels), transparent inside, where the window itself covers it.
void PaintWindowShadow(cairo_t* cr, int width, int height)
{
    constexpr double left = 5, top = 4, right = 5, bottom = 6;
    constexpr double strongest = 0.30;
    cairo_surface_t* surface = cairo_get_target(cr);
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double outX = px < left ? (left - px) / left : px > width - right ? (px - (width - right)) / right : 0;
            const double outY = py < top ? (top - py) / top : py > height - bottom ? (py - (height - bottom)) / bottom : 0;
            if (outX == 0 && outY == 0) {
                continue;
            }
            const double fade = std::max(0.0, 1.0 - std::hypot(outX, outY));
            const auto alpha = static_cast<std::uint32_t>(std::lround(255 * strongest * fade * fade));
            // Premultiplied black: only the alpha byte is non-zero.
            auto* pixel = reinterpret_cast<std::uint32_t*>(pixels + y * stride) + x;
            *pixel = alpha << 24;
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace skingen
