// Path helpers shared by the painters. Stateless; any thread that owns the context.
#pragma once

#include <cairo.h>

namespace skingen {

struct Box
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct CornerRadii
{
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
};

// Adds a closed rounded rectangle to the current path.
void RoundedRectangle(cairo_t* cr, const Box& box, const CornerRadii& radii);
void RoundedRectangle(cairo_t* cr, const Box& box, double radius);

// A box shrunk by half a pixel on each side, so that a one-pixel stroke lands on whole pixels.
Box StrokeBox(const Box& box);

}  // namespace skingen
