
#include "Colour.h"
#include "Painters.h"
#include "Shapes.h"
#include "TextPainter.h"

namespace skingen {
namespace {

struct FaceColours
{
    Colour top;
    Colour bottom;
};

// Hover lightens the face, pushing darkens it; the same rule for every blue button.
FaceColours BlueFace(ButtonState state)
{
    switch (state) {
    case ButtonState::Hover:
        return {Colour::Rgb(0x5cb6ff), palette::kBrandLight};
    case ButtonState::Pushed:
        return {palette::kBrandDark, palette::kBrandDeeper};
    case ButtonState::Normal:
        break;
    }
    return {palette::kBrandLight, palette::kBrand};
}

void FillVertical(cairo_t* cr, const Box& box, const FaceColours& face)
{
    const Pattern gradient = LinearGradient(0, box.y, 0, box.y + box.height);
    AddStop(gradient.get(), 0, face.top);
    AddStop(gradient.get(), 1, face.bottom);
    cairo_set_source(cr, gradient.get());
    cairo_fill(cr);
}

void StrokeGlyph(cairo_t* cr, double alpha)
{
    SetSource(cr, palette::kWhite.WithAlpha(alpha));
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

// Caption buttons: the glyph alone at rest, a backdrop under the pointer.
void PaintCaptionBackdrop(cairo_t* cr, int width, int height, const Colour& colour)
{
    SetSource(cr, colour);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
}

}  // namespace

void PaintInstallButton(cairo_t* cr, int width, int height, ButtonState state)
{
    // Room below the face for a soft coloured shadow; a pushed face sinks into it.
    const double sink = state == ButtonState::Pushed ? 2 : 0;
    const Box face{2, 1 + sink, width - 4.0, height - 6.0};
    const int shadowLayers = state == ButtonState::Pushed ? 2 : 4;
    for (int layer = shadowLayers; layer >= 1; --layer) {
        SetSource(cr, palette::kBrandDark.WithAlpha(0.07));
        RoundedRectangle(cr, {face.x - layer * 0.5, face.y + layer, face.width + layer, face.height}, 9 + layer * 0.5);
        cairo_fill(cr);
    }
    RoundedRectangle(cr, face, 8);
    FillVertical(cr, face, BlueFace(state));
    SetSource(cr, palette::kWhite.WithAlpha(state == ButtonState::Pushed ? 0.08 : 0.22));
    cairo_set_line_width(cr, 1);
    RoundedRectangle(cr, StrokeBox(face), 7.5);
    cairo_stroke(cr);

    TextStyle style;
    style.pixelSize = 22;
    style.bold = true;
    style.letterSpacing = 4;
    style.colour = palette::kWhite;
    DrawCentredText(cr, style, "立即安装", face);
}

// Drawn as a nine-grid with 3-pixel corners: flat colour, so stretching shows no banding.
void PaintDialogButton(cairo_t* cr, int width, int height, ButtonState state)
{
    const Box face{0, 0, double(width), double(height)};
    RoundedRectangle(cr, face, 3);
    SetSource(cr, BlueFace(state).bottom);
    cairo_fill(cr);
}

// Sits against the right end of the directory field: square on the left, rounded on the right.
void PaintBrowseButton(cairo_t* cr, int width, int height, ButtonState state)
{
    const bool lit = state != ButtonState::Normal;
    const Box face{0, 0, double(width), double(height)};
    const CornerRadii radii{0, 3, 3, 0};
    RoundedRectangle(cr, face, radii);
    if (lit) {
        SetSource(cr, palette::kHoverFace);
        cairo_fill(cr);
    } else {
        FillVertical(cr, face, {palette::kFace, palette::kFaceShade});
    }
    RoundedRectangle(cr, StrokeBox(face), CornerRadii{0, 2.5, 2.5, 0});
    SetSource(cr, lit ? palette::kLink : palette::kBorder);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    TextStyle style;
    style.pixelSize = 13;
    style.letterSpacing = 2;
    style.colour = lit ? palette::kLinkDark : palette::kText;
    DrawCentredText(cr, style, "浏览", face);
}

// The link shows through the window's source rectangle from x = 24 on; the left part stays
// transparent.
void PaintAgreementLink(cairo_t* cr, int width, int height, ButtonState state)
{
    constexpr double visibleLeft = 24;
    const bool lit = state != ButtonState::Normal;
    TextStyle style;
    style.pixelSize = 11;
    style.colour = lit ? palette::kLinkDark : palette::kLink;
    const Box visible{visibleLeft, 0, width - visibleLeft, double(height) - (lit ? 1 : 0)};
    DrawCentredText(cr, style, "《用户协议》", visible);
    if (!lit) {
        return;
    }
    SetSource(cr, palette::kLinkDark);
    cairo_rectangle(cr, visibleLeft + 6, height - 1, width - visibleLeft - 12, 1);
    cairo_fill(cr);
}

void PaintCloseButton(cairo_t* cr, int width, int height, ButtonState state)
{
    if (state == ButtonState::Hover) {
        PaintCaptionBackdrop(cr, width, height, palette::kCloseRed);
    } else if (state == ButtonState::Pushed) {
        PaintCaptionBackdrop(cr, width, height, palette::kCloseRedDark);
    }
    constexpr double arm = 4;
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    cairo_move_to(cr, centreX - arm, centreY - arm);
    cairo_line_to(cr, centreX + arm, centreY + arm);
    cairo_move_to(cr, centreX + arm, centreY - arm);
    cairo_line_to(cr, centreX - arm, centreY + arm);
    StrokeGlyph(cr, state == ButtonState::Normal ? 0.85 : 1.0);
}

void PaintMinimiseButton(cairo_t* cr, int width, int height, ButtonState state)
{
    if (state == ButtonState::Hover) {
        PaintCaptionBackdrop(cr, width, height, palette::kWhite.WithAlpha(0.20));
    } else if (state == ButtonState::Pushed) {
        PaintCaptionBackdrop(cr, width, height, palette::kNavy.WithAlpha(0.45));
    }
    const double centreX = width / 2.0;
    const double lineY = height / 2.0 + 0.5;
    cairo_move_to(cr, centreX - 4.5, lineY);
    cairo_line_to(cr, centreX + 4.5, lineY);
    StrokeGlyph(cr, state == ButtonState::Normal ? 0.85 : 1.0);
}

}  // namespace skingen
