/*
 * Paints the check box in both states, the input box, the tip icon, the panel arrows and the
 * window icon with cairo paths and palette colours. Each painter draws in the width and height it
 * is given and sets its own source and line style, so a context that was scaled beforehand gives
 * the same picture at a larger pixel size.
 */
#include <numbers>

#include "Colour.h"
#include "Painters.h"
#include "Shapes.h"

namespace skingen {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

}  // namespace

void PaintCheckBox(cairo_t* cr, int width, int height, bool checked)
{
    const Box box{0, 0, double(width), double(height)};
    if (!checked) {
        // Unchecked: a white square whose one-pixel border is stroked on the half-pixel inset box,
        // so at 14x14 the border covers pixel rows and columns 0 and 13 sharply.
        RoundedRectangle(cr, StrokeBox(box), 2);
        SetSource(cr, palette::kWhite);
        cairo_fill_preserve(cr);
        SetSource(cr, palette::kBoxBorder);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        return;
    }
    RoundedRectangle(cr, box, 2.5);
    SetSource(cr, palette::kBrand);
    cairo_fill(cr);
    // The tick is placed in fractions of the size; at 14x14 it runs from (3.36, 7.28) down to
    // (6.02, 9.8) and up to (10.78, 4.48).
    cairo_move_to(cr, width * 0.24, height * 0.52);
    cairo_line_to(cr, width * 0.43, height * 0.70);
    cairo_line_to(cr, width * 0.77, height * 0.32);
    SetSource(cr, palette::kWhite);
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Nine-grid source with 3-pixel corners: a one-pixel border and a radius that fits in them.
void PaintInputBox(cairo_t* cr, int width, int height)
{
    RoundedRectangle(cr, StrokeBox({0, 0, double(width), double(height)}), 2.5);
    SetSource(cr, palette::kWhite);
    cairo_fill_preserve(cr);
    SetSource(cr, palette::kBorder);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// An amber disc with an exclamation mark, drawn as shapes so no font is involved.
void PaintTipIcon(cairo_t* cr, int width, int height)
{
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    // The radius comes from the width alone, so the disc fits only a square image such as the
    // table's 24x24, where it is 11.5, half a pixel inside the edge.
    const double radius = width / 2.0 - 0.5;
    cairo_arc(cr, centreX, centreY, radius, 0, kFullTurn);
    SetSource(cr, palette::kAmber);
    cairo_fill(cr);

    SetSource(cr, palette::kWhite);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.6);
    cairo_move_to(cr, centreX, centreY - radius * 0.50);
    cairo_line_to(cr, centreX, centreY + radius * 0.12);
    cairo_stroke(cr);
    // cairo_stroke cleared the stem's path, so this arc starts fresh instead of joining the stem;
    // at 24x24 the dot's centre is near y 17.4.
    cairo_arc(cr, centreX, centreY + radius * 0.47, 1.6, 0, kFullTurn);
    cairo_fill(cr);
}

// A chevron in a ring, in the link colour of the "custom options" text beside it.
void PaintPanelArrow(cairo_t* cr, int width, int height, bool pointsUp)
{
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    SetSource(cr, palette::kLink);
    cairo_set_line_width(cr, 1.1);
    cairo_arc(cr, centreX, centreY, width / 2.0 - 0.8, 0, kFullTurn);
    cairo_stroke(cr);

    // The sign flips the chevron: for pointsUp the middle point lies 1.6 above the centre and both
    // ends 1.6 below it, so the apex points up.
    const double direction = pointsUp ? -1 : 1;
    cairo_move_to(cr, centreX - 3.2, centreY - 1.6 * direction);
    cairo_line_to(cr, centreX, centreY + 1.6 * direction);
    cairo_line_to(cr, centreX + 3.2, centreY - 1.6 * direction);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The window's icon for the window manager: an arrow into a tray, white on the brand colour.
void PaintWindowIcon(cairo_t* cr, int width, int height)
{
    RoundedRectangle(cr, {0, 0, double(width), double(height)}, width * 0.2);
    SetSource(cr, palette::kBrand);
    cairo_fill(cr);

    SetSource(cr, palette::kWhite);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, width * 0.09);
    // Shaft, arrow head and open tray are three sub-paths drawn by one stroke; the head's tip sits
    // just below the shaft's end so the round caps meet.
    cairo_move_to(cr, width * 0.5, height * 0.18);
    cairo_line_to(cr, width * 0.5, height * 0.6);
    cairo_move_to(cr, width * 0.32, height * 0.44);
    cairo_line_to(cr, width * 0.5, height * 0.62);
    cairo_line_to(cr, width * 0.68, height * 0.44);
    cairo_move_to(cr, width * 0.22, height * 0.66);
    cairo_line_to(cr, width * 0.22, height * 0.8);
    cairo_line_to(cr, width * 0.78, height * 0.8);
    cairo_line_to(cr, width * 0.78, height * 0.66);
    cairo_stroke(cr);
}

}  // namespace skingen
