// Draws one line of text with pango, centred in a box. The CJK face comes from
// fonts-wqy-microhei, so the images look the same on every build machine that has it.
// Stateless; any thread that owns the context.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "Colour.h"
#include "Shapes.h"

namespace skingen {

struct TextStyle
{
    std::string family = "WenQuanYi Micro Hei";
    double pixelSize = 12;
    bool bold = false;
    double letterSpacing = 0;  // pixels between glyphs
    Colour colour = palette::kText;
};

// Centres the line horizontally by its advance and vertically by its ink, which keeps CJK
// glyphs optically centred whatever the font's ascent and descent.
void DrawCentredText(cairo_t* cr, const TextStyle& style, std::string_view text, const Box& box);

// Draws a line whose left edge is at box.x, vertically centred by its ink in the box.
// Returns the advance width, so that callers can place something after it.
double DrawLeftText(cairo_t* cr, const TextStyle& style, std::string_view text, const Box& box);

}  // namespace skingen
