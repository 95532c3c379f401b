#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/Display.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/UIDefines.h"

namespace SkinUI {

class CPaintManagerUI;

// Drawing of colours, images and text into a window's cairo context, in skin pixels (the
// context carries the display's scale). Stateless; main thread only.
class CRenderEngine {
public:
    // A frame of `size` skin pixels at the display's scale, transparent, drawn by `paint`.
    static platform::Frame PaintFrame(SIZE size, const std::function<void(cairo_t*)>& paint);
    // An image's size in skin pixels: a sharp (@2x) image counts half its pixels.
    static SIZE ImageSize(cairo_surface_t* image);
    static void FillColor(cairo_t* context, const RECT& rect, std::uint32_t argb);
    static void DrawBorder(cairo_t* context, const RECT& rect, int width, std::uint32_t argb);
    // Draws the image an attribute describes into the control's rectangle; false when the
    // image is missing (nothing is drawn then).
    static bool DrawImage(cairo_t* context, CPaintManagerUI& manager, const RECT& item, std::wstring_view description);
    static void DrawImage(cairo_t* context, cairo_surface_t* image, const RECT& item,
                          const ImageDescription& description);
    // Text placed by DT_ flags inside `rect`, in the manager's font `font`: one line, or with
    // DT_WORDBREAK as many as the rectangle's width needs. Centred text wider than the
    // rectangle overflows both sides alike.
    static void DrawText(cairo_t* context, CPaintManagerUI& manager, const RECT& rect, const std::wstring& text,
                         std::uint32_t argb, int font, UINT style);
    // Width of `text` in the manager's font `font`, for placing a caret.
    static int TextWidth(cairo_t* context, CPaintManagerUI& manager, const std::wstring& text, int font);
    // The same outside a paint, measured at the display's scale as a paint would.
    static int TextWidth(CPaintManagerUI& manager, const std::wstring& text, int font);
    // The room `text` takes in skin pixels when drawn at `scale` with DT_ `style` (wrapped at
    // `width` with DT_WORDBREAK), ink and line spacing included, rounded up.
    static SIZE MeasureText(CPaintManagerUI& manager, const std::wstring& text, int font, UINT style, int width,
                            double scale);
    // The character boundary of one line of `text` nearest to `x` pixels from its start: the
    // caret position a click there means (0 to text.size()).
    static int TextIndexAt(CPaintManagerUI& manager, const std::wstring& text, int font, int x);
};

}  // namespace SkinUI
