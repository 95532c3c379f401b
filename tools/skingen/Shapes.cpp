/*
 * Builds rounded-rectangle paths, and the half-pixel inset box that makes one-pixel strokes sharp.
 */
#include "Shapes.h"

#include <numbers>

namespace skingen {

void RoundedRectangle(cairo_t* cr, const Box& box, const CornerRadii& radii)
{
    constexpr double quarter = std::numbers::pi / 2;
    const double right = box.x + box.width;
    const double bottom = box.y + box.height;
    // The new sub-path avoids a line from any current point; the corners then go clockwise from
    // top right, and a zero radius gives a square corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radii.topRight, box.y + radii.topRight, radii.topRight, -quarter, 0);
    cairo_arc(cr, right - radii.bottomRight, bottom - radii.bottomRight, radii.bottomRight, 0, quarter);
    cairo_arc(cr, box.x + radii.bottomLeft, bottom - radii.bottomLeft, radii.bottomLeft, quarter, 2 * quarter);
    cairo_arc(cr, box.x + radii.topLeft, box.y + radii.topLeft, radii.topLeft, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void RoundedRectangle(cairo_t* cr, const Box& box, double radius)
{
    RoundedRectangle(cr, box, CornerRadii{radius, radius, radius, radius});
}

Box StrokeBox(const Box& box)
{
    // For {0, 0, 16, 16} this gives {0.5, 0.5, 15, 15}.
    return {box.x + 0.5, box.y + 0.5, box.width - 1, box.height - 1};
}

}  // namespace skingen
