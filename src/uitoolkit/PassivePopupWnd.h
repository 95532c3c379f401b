#pragma once

#include <cairo.h>

#include "uitoolkit/WindowWnd.h"

namespace SkinUI {

// A popup that only shows a picture over its owner (a shadow, a tooltip): the pointer falls
// through it, and each WM_PAINT draws the whole window with PaintPopup and presents it.
// Main thread only; owned by whoever made it.
class CPassivePopupWnd : public CWindowWnd {
protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws the window in skin pixels; `client` is its whole area.
    virtual void PaintPopup(cairo_t* context, const RECT& client) = 0;
};

}  // namespace SkinUI
