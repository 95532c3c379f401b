#include "Colour.h"
#include "Painters.h"
#include "Shapes.h"

namespace skingen {

// A rounded body with a pointer down to the bar's end. The label's text sits 3 pixels high,
// on the body's centre.
void PaintProgressBubble(cairo_t* cr, int width, int height)
{
    constexpr double pointerHeight = 5;
    constexpr double pointerHalfWidth = 4;
    const double bodyBottom = height - pointerHeight;
    const double centreX = width / 2.0;
    RoundedRectangle(cr, {0, 0, double(width), bodyBottom}, 4);
    cairo_move_to(cr, centreX - pointerHalfWidth, bodyBottom - 1);
    cairo_line_to(cr, centreX, height);
    cairo_line_to(cr, centreX + pointerHalfWidth, bodyBottom - 1);
    cairo_close_path(cr);
    SetSource(cr, palette::kBrand);
    cairo_fill(cr);
}

void PaintProgressTrack(cairo_t* cr, int width, int /*height*/)
{
    cairo_rectangle(cr, 0, kProgressStripTop, width, kProgressStripHeight);
    SetSource(cr, palette::kTrack);
    cairo_fill(cr);
}

// Only the strip is cut out and stretched to the progress length, so the gradient runs
// along the whole strip and a faint highlight marks its top row.
void PaintProgressBar(cairo_t* cr, int width, int /*height*/)
{
    const Pattern gradient = LinearGradient(0, 0, width, 0);
    AddStop(gradient.get(), 0, palette::kLink);
    AddStop(gradient.get(), 1, palette::kBrand);
    cairo_rectangle(cr, 0, kProgressStripTop, width, kProgressStripHeight);
    cairo_set_source(cr, gradient.get());
    cairo_fill(cr);
    cairo_rectangle(cr, 0, kProgressStripTop, width, 1);
    SetSource(cr, palette::kWhite.WithAlpha(0.25));
    cairo_fill(cr);
}

}  // namespace skingen
