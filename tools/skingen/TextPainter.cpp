/*
 * Lays out and draws a single line of text with pango on a cairo context. Each call builds its own
 * layout with fixed font options and the style's font, measures its ink and logical extents in
 * pixels, and draws it at the computed origin in the style's colour. The layout is released when
 * its owning handle goes out of scope.
 */
#include "TextPainter.h"

#include <pango/pangocairo.h>

#include "CairoHandles.h"

namespace skingen {
namespace {

using Layout = Owned<PangoLayout, g_object_unref>;

// Grey antialiasing without hinting: the same pixels whatever the desktop's settings.
void UseFixedRendering(PangoLayout* layout)
{
    const Owned<cairo_font_options_t, cairo_font_options_destroy> options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options.get());
    // The layout has to be told its context changed, or it keeps metrics computed under the
    // previous options.
    pango_layout_context_changed(layout);
}

Layout MakeLayout(cairo_t* cr, const TextStyle& style, std::string_view text)
{
    Layout layout(pango_cairo_create_layout(cr));
    UseFixedRendering(layout.get());

    const Owned<PangoFontDescription, pango_font_description_free> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), style.family.c_str());
    // Pango sizes are in units of PANGO_SCALE, so 12 pixels become 12 * 1024.
    pango_font_description_set_absolute_size(font.get(), style.pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());

    // Spacing is added only when set, as an attribute in Pango units; 1.5 pixels become 1536.
    if (style.letterSpacing != 0) {
        const Owned<PangoAttrList, pango_attr_list_unref> attributes(pango_attr_list_new());
        pango_attr_list_insert(attributes.get(),
                               pango_attr_letter_spacing_new(static_cast<int>(style.letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout.get(), attributes.get());
    }
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    return layout;
}

struct Extents
{
    double inkTop = 0;
    double inkHeight = 0;
    double advance = 0;
    double logicalLeft = 0;
};

Extents Measure(PangoLayout* layout)
{
    PangoRectangle ink{};
    PangoRectangle logical{};
    pango_layout_get_extents(layout, &ink, &logical);
    return {static_cast<double>(ink.y) / PANGO_SCALE, static_cast<double>(ink.height) / PANGO_SCALE,
            static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.x) / PANGO_SCALE};
}

void Show(cairo_t* cr, PangoLayout* layout, const TextStyle& style, double x, double y)
{
    // Save and restore keep the colour and the current point from leaking into the caller's
    // drawing.
    cairo_save(cr);
    SetSource(cr, style.colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

}  // namespace

void DrawCentredText(cairo_t* cr, const TextStyle& style, std::string_view text, const Box& box)
{
    const Layout layout = MakeLayout(cr, style, text);
    const Extents extents = Measure(layout.get());
    // Letter spacing also follows the last glyph; leave it out of the centring.
    const double visibleAdvance = extents.advance - style.letterSpacing;
    // For a box 100 wide and an advance of 40 with spacing 2, the line starts 31 pixels in; an ink
    // height of 9 with inkTop 4 in a box 20 high puts the origin 1.5 below box.y, so the ink spans
    // 5.5 to 14.5.
    Show(cr, layout.get(), style, box.x + (box.width - visibleAdvance) / 2 - extents.logicalLeft,
         box.y + (box.height - extents.inkHeight) / 2 - extents.inkTop);
}

double DrawLeftText(cairo_t* cr, const TextStyle& style, std::string_view text, const Box& box)
{
    const Layout layout = MakeLayout(cr, style, text);
    const Extents extents = Measure(layout.get());
    Show(cr, layout.get(), style, box.x - extents.logicalLeft, box.y + (box.height - extents.inkHeight) / 2 - extents.inkTop);
    // The advance still includes any trailing letter spacing.
    return extents.advance;
}

}  // namespace skingen
