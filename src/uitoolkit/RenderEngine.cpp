/*
 * Draws shapes with cairo and text with Pango. PaintFrame builds a cairo context over a frame's
 * own pixel buffer and scales it by the display scale, so every helper here draws in skin pixels.
 * Images come from the manager's cache and are placed by a parsed description, clipped at natural
 * size, stretched whole, or split into a nine-grid. Text measurement uses throwaway one-pixel
 * surfaces scaled the same way, so widths and heights agree with what painting produces.
 */
#include "uitoolkit/RenderEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/DisplayWindows.h"
#include "platform/TextConversion.h"
#include "uitoolkit/PaintManagerUI.h"

namespace SkinUI {

namespace {

// Colours are 0xAARRGGBB. Each byte is shifted out and divided by 255; for example, 0x80FF0000
// gives red 1, green 0, blue 0 and alpha 128/255.
void SetColor(cairo_t* context, std::uint32_t argb)
{
    cairo_set_source_rgba(context, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

// Draws the `source` part of the image stretched over `dest`.
void DrawPart(cairo_t* context, cairo_surface_t* image, const RECT& source, const RECT& dest)
{
    // An empty rect would give a zero or infinite scale factor below, so it draws nothing.
    if (source.IsEmpty() || dest.IsEmpty()) {
        return;
    }
    cairo_save(context);
    cairo_rectangle(context, dest.left, dest.top, dest.Width(), dest.Height());
    cairo_clip(context);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t matrix;
    // The pattern matrix maps user points to image points. It moves dest's corner to the origin,
    // scales by source/dest, then offsets to source's corner. For example, source 0..10 over dest
    // 100..120 maps x 110 to 5.
    cairo_matrix_init_translate(&matrix, source.left, source.top);
    cairo_matrix_scale(&matrix, static_cast<double>(source.Width()) / dest.Width(),
                       static_cast<double>(source.Height()) / dest.Height());
    cairo_matrix_translate(&matrix, -dest.left, -dest.top);
    cairo_pattern_set_matrix(pattern, &matrix);
    // PAD extends the image's edge pixels, so filtered samples at the image border do not blend
    // with transparency. The clip above keeps the paint inside dest.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_set_source(context, pattern);
    cairo_paint(context);
    cairo_pattern_destroy(pattern);
    cairo_restore(context);
}

// The nine-grid: corners keep their size, edges stretch along one axis, the middle along both.
void DrawNineGrid(cairo_t* context, cairo_surface_t* image, const RECT& source, const RECT& dest, const RECT& corner)
{
    // Grid lines are the outer edges plus the corner insets. For example, a 30-wide source and a
    // 100-wide dest with left and right corners of 5 give sx {0,5,25,30} and dx {0,5,95,100}, so
    // the middle column stretches 20 pixels over 90.
    const int sx[4] = {source.left, source.left + corner.left, source.right - corner.right, source.right};
    const int sy[4] = {source.top, source.top + corner.top, source.bottom - corner.bottom, source.bottom};
    const int dx[4] = {dest.left, dest.left + corner.left, dest.right - corner.right, dest.right};
    const int dy[4] = {dest.top, dest.top + corner.top, dest.bottom - corner.bottom, dest.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // A cell with an empty source or dest, such as one under a zero corner, is skipped
            // inside DrawPart.
            DrawPart(context, image, {sx[column], sy[row], sx[column + 1], sy[row + 1]},
                     {dx[column], dy[row], dx[column + 1], dy[row + 1]});
        }
    }
}

// `wrapWidth` 0 keeps the text on one line.
PangoLayout* MakeLayout(cairo_t* context, CPaintManagerUI& manager, const std::wstring& text, int font,
                        int wrapWidth = 0, UINT style = DT_LEFT)
{
    // Pango takes UTF-8, so the wide text is converted. The font description comes from the
    // manager by index, and -1 means the default font.
    PangoLayout* layout = pango_cairo_create_layout(context);
    pango_layout_set_font_description(layout, manager.GetFontDescription(font));
    const std::string utf8 = platform::WideToUtf8(text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    if (wrapWidth <= 0) {
        // Single-paragraph mode treats newlines as ordinary characters, so an unwrapped layout
        // stays on one line.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        return layout;
    }
    // Pango widths are in Pango units, hence PANGO_SCALE. WORD_CHAR breaks between words and
    // splits a word only when it alone is wider than the line.
    pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, (style & DT_CENTER) != 0  ? PANGO_ALIGN_CENTER
                                       : (style & DT_RIGHT) != 0 ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
    return layout;
}

int WrapWidth(const RECT& rect, UINT style)
{
    // A rect of width zero or less still wraps, at width 1, because a wrap width of 0 would mean
    // one line to MakeLayout.
    return (style & DT_WORDBREAK) != 0 ? std::max(1, rect.Width()) : 0;
}

// Runs `measure` with a context of the display's scale that draws nowhere.
template <typename Measure>
auto WithMeasuringContext(Measure measure)
{
    // The 1x1 surface is never read. It only gives Pango a context, scaled like a painted frame.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* context = cairo_create(surface);
    const double scale = platform::GetDisplayScale();
    cairo_scale(context, scale, scale);
    auto result = measure(context);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    return result;
}

}  // namespace

platform::Frame CRenderEngine::PaintFrame(SIZE size, const std::function<void(cairo_t*)>& paint)
{
    const double scale = platform::GetDisplayScale();
    platform::Frame frame;
    // The frame is the logical size times the scale, rounded, and at least 1x1. For example,
    // 320x144 at scale 1.5 gives 480x216.
    frame.width = std::max(1, static_cast<int>(std::lround(size.cx * scale)));
    frame.height = std::max(1, static_cast<int>(std::lround(size.cy * scale)));
    // Zeroed pixels start fully transparent. Cairo then draws straight into frame.pixels, four
    // bytes per pixel per row.
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(frame.pixels.data()),
                                            CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.width * 4);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    paint(context);
    // The context is destroyed and the surface flushed before the surface goes, so all drawing is
    // in frame.pixels when the frame is returned.
    cairo_destroy(context);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return frame;
}

SIZE CRenderEngine::ImageSize(cairo_surface_t* image)
{
    double scaleX = 1.0;
    double scaleY = 1.0;
    // Images carrying a device scale, such as the "@2x" ones at 2, report logical pixels. For
    // example, 200x100 stored pixels at scale 2 gives 100x50.
    cairo_surface_get_device_scale(image, &scaleX, &scaleY);
    return {static_cast<int>(std::lround(cairo_image_surface_get_width(image) / scaleX)),
            static_cast<int>(std::lround(cairo_image_surface_get_height(image) / scaleY))};
}

void CRenderEngine::FillColor(cairo_t* context, const RECT& rect, std::uint32_t argb)
{
    // A colour with alpha 0 would change nothing, so the fill is skipped.
    if (rect.IsEmpty() || (argb >> 24) == 0) {
        return;
    }
    SetColor(context, argb);
    cairo_rectangle(context, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(context);
}

void CRenderEngine::DrawBorder(cairo_t* context, const RECT& rect, int width, std::uint32_t argb)
{
    if (width <= 0 || rect.IsEmpty() || (argb >> 24) == 0) {
        return;
    }
    SetColor(context, argb);
    cairo_set_line_width(context, width);
    // Cairo strokes centre on the path, so the rectangle is inset by half the width to keep the
    // line inside rect. For example, width 1 on 0..320 strokes at 0.5..319.5.
    cairo_rectangle(context, rect.left + width / 2.0, rect.top + width / 2.0, rect.Width() - width,
                    rect.Height() - width);
    cairo_stroke(context);
}

bool CRenderEngine::DrawImage(cairo_t* context, CPaintManagerUI& manager, const RECT& item,
                              std::wstring_view description)
{
    // Returns false when nothing was drawn: there was no description, or the manager had no image
    // for its file.
    if (description.empty()) {
        return false;
    }
    const ImageDescription parsed = ParseImageDescription(description);
    cairo_surface_t* image = manager.GetImage(parsed.file);
    if (image == nullptr) {
        return false;
    }
    DrawImage(context, image, item, parsed);
    return true;
}

void CRenderEngine::DrawImage(cairo_t* context, cairo_surface_t* image, const RECT& item,
                              const ImageDescription& description)
{
    const SIZE imageSize = ImageSize(image);
    const int imageWidth = imageSize.cx;
    const int imageHeight = imageSize.cy;
    RECT source{0, 0, imageWidth, imageHeight};
    // The source is clipped to the image's logical size, so it cannot reach past the image's right
    // or bottom edge.
    if (description.source) {
        source = *description.source;
        source.right = std::min(source.right, imageWidth);
        source.bottom = std::min(source.bottom, imageHeight);
    }
    RECT dest = item;
    if (description.dest) {
        const RECT& relative = *description.dest;
        // The description's dest is relative to the item's corner and clipped to the item's right
        // and bottom. For example, item 10,10..110,40 with dest 5,5..200,20 gives 15,15..110,30.
        dest = {item.left + relative.left, item.top + relative.top, item.left + relative.right,
                item.top + relative.bottom};
        dest.right = std::min(dest.right, item.right);
        dest.bottom = std::min(dest.bottom, item.bottom);
    }
    if (source.IsEmpty() || dest.IsEmpty()) {
        return;
    }
    // Unstretched, the part keeps its own size at dest's top-left, or centred in dest, and
    // anything outside dest is clipped away.
    if (!description.stretch) {
        RECT own{dest.left, dest.top, dest.left + source.Width(), dest.top + source.Height()};
        if (description.center) {
            // For example, a 16-pixel part in a 40-pixel dest starts 12 pixels in; a part wider
            // than dest starts before it and is clipped on both sides.
            const int x = dest.left + (dest.Width() - source.Width()) / 2;
            const int y = dest.top + (dest.Height() - source.Height()) / 2;
            own = {x, y, x + source.Width(), y + source.Height()};
        }
        cairo_save(context);
        cairo_rectangle(context, dest.left, dest.top, dest.Width(), dest.Height());
        cairo_clip(context);
        DrawPart(context, image, source, own);
        cairo_restore(context);
        return;
    }
    const RECT& corner = description.corner;
    // With all corners zero, the nine-grid would reduce to one stretched part, so that part is
    // drawn directly.
    if (corner.left == 0 && corner.top == 0 && corner.right == 0 && corner.bottom == 0) {
        DrawPart(context, image, source, dest);
        return;
    }
    DrawNineGrid(context, image, source, dest, corner);
}

void CRenderEngine::DrawText(cairo_t* context, CPaintManagerUI& manager, const RECT& rect, const std::wstring& text,
                             std::uint32_t argb, int font, UINT style)
{
    // Empty text or a rect with no width draws nothing; the height is not checked.
    if (text.empty() || rect.right <= rect.left) {
        return;
    }
    const int wrapWidth = WrapWidth(rect, style);
    PangoLayout* layout = MakeLayout(context, manager, text, font, wrapWidth, style);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    // Unwrapped text is placed by its measured width. For example, 60-wide centred text in 0..200
    // starts at 70, and right-aligned text starts at 140.
    double x = rect.left;
    if (wrapWidth > 0) {
        // Pango aligns each line inside the wrap width.
    } else if ((style & DT_CENTER) != 0) {
        x = rect.left + (rect.Width() - width) / 2.0;
    } else if ((style & DT_RIGHT) != 0) {
        x = rect.right - width;
    }
    double y = rect.top;
    // Vertical placement uses the layout's whole height, so a wrapped block is centred or
    // bottom-aligned as one unit.
    if ((style & DT_VCENTER) != 0) {
        y = rect.top + (rect.Height() - height) / 2.0;
    } else if ((style & DT_BOTTOM) != 0) {
        y = rect.bottom - height;
    }
    SetColor(context, argb);
    // Rounding puts the layout's origin on whole skin pixels.
    cairo_move_to(context, std::round(x), std::round(y));
    pango_cairo_show_layout(context, layout);
    g_object_unref(layout);
}

int CRenderEngine::TextWidth(cairo_t* context, CPaintManagerUI& manager, const std::wstring& text, int font)
{
    // The width is that of a single line in skin pixels, measured with the caller's context.
    if (text.empty()) {
        return 0;
    }
    PangoLayout* layout = MakeLayout(context, manager, text, font);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return width;
}

SIZE CRenderEngine::MeasureText(CPaintManagerUI& manager, const std::wstring& text, int font, UINT style, int width,
                                double scale)
{
    if (text.empty()) {
        return {0, 0};
    }
    // Unlike the other measures, this one uses the scale the caller passes rather than reading the
    // display's.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    PangoLayout* layout = MakeLayout(context, manager, text, font, (style & DT_WORDBREAK) != 0 ? std::max(1, width) : 0,
                                     style);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    g_object_unref(layout);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    // Extents come in Pango units. The size spans the union of the ink box, the logical box and
    // the origin, floored at the low end and ceiled at the high end; for example, logical 0..10.25
    // pixels measures 11.
    const auto pixels = [](int low, int high) {
        return static_cast<int>(std::ceil(static_cast<double>(high) / PANGO_SCALE) -
                                std::floor(static_cast<double>(low) / PANGO_SCALE));
    };
    return {pixels(std::min({0, ink.x, logical.x}), std::max(ink.x + ink.width, logical.x + logical.width)),
            pixels(std::min({0, ink.y, logical.y}), std::max(ink.y + ink.height, logical.y + logical.height))};
}

int CRenderEngine::TextWidth(CPaintManagerUI& manager, const std::wstring& text, int font)
{
    // Runs the context overload on a throwaway context at the display scale.
    return WithMeasuringContext([&](cairo_t* context) { return TextWidth(context, manager, text, font); });
}

int CRenderEngine::TextIndexAt(CPaintManagerUI& manager, const std::wstring& text, int font, int x)
{
    // A point at or left of the text's start maps to index 0.
    if (text.empty() || x <= 0) {
        return 0;
    }
    return WithMeasuringContext([&](cairo_t* context) {
        PangoLayout* layout = MakeLayout(context, manager, text, font);
        int byteIndex = 0;
        int trailing = 0;
        // Only y 0 is asked for, since the layout is one line. trailing counts the characters to
        // step over when x falls past the middle of a character.
        pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &byteIndex, &trailing);
        const char* utf8 = pango_layout_get_text(layout);
        // One wchar_t holds one code point here, so counting code points counts characters.
        int index = static_cast<int>(g_utf8_pointer_to_offset(utf8, utf8 + byteIndex)) + trailing;
        g_object_unref(layout);
        // Clamping keeps the result within the text, so a point past the end gives the index just
        // after the last character.
        return std::min(index, static_cast<int>(text.size()));
    });
}

}  // namespace SkinUI
