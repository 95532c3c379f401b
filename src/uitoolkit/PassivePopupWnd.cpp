/*
 * Shows a popup's picture and passes the pointer through. Each WM_PAINT repaints the whole client
 * area with PaintPopup and presents it; every other message goes to CWindowWnd.
 */
#include "uitoolkit/PassivePopupWnd.h"

#include "platform/DisplayWindows.h"
#include "platform/Messages.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

LRESULT CPassivePopupWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == platform::WM_PAINT) {
        RECT client;
        platform::GetClientRect(GetHWND(), client);
        // The frame is sized from the client area in skin pixels. PaintFrame scales the context to
        // the display, so PaintPopup draws in unscaled units.
        platform::Frame frame = CRenderEngine::PaintFrame(
            {client.Width(), client.Height()}, [&](cairo_t* context) { PaintPopup(context, client); });
        platform::PresentWindow(GetHWND(), std::move(frame));
        return 0;
    }
    if (message == platform::WM_NCHITTEST) {
        return -1;  // transparent to the pointer
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

}  // namespace SkinUI
