/*
 * Keeps a layered, click-through popup sized to the owner window plus the skin's "shadowborder"
 * margins, painted as a nine-grid from "shadowimage". Create starts a one-shot timer. Until the
 * timer fires, Follow moves and resizes the popup but keeps it hidden. Afterwards Follow also
 * shows or hides it to match the owner's visibility and minimised state.
 */
#include "uitoolkit/ShadowWnd.h"

#include "platform/DisplayWindows.h"
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "platform/Window.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

namespace {

// Timer id. HandleMessage checks it together with WM_TIMER, so any other timer passes on to the
// base class.
constexpr UINT kFirstShowTimer = 1;
constexpr UINT kFirstShowDelayMs = 1000;

}  // namespace

CShadowWnd::CShadowWnd(CPaintManagerUI& ownerManager) : ownerManager_(ownerManager) {}

bool CShadowWnd::Create(HWND owner)
{
    owner_ = owner;
    if (CWindowWnd::Create(owner, L"", platform::WS_POPUP, platform::WS_EX_LAYERED | platform::WS_EX_TRANSPARENT) ==
        nullptr) {
        return false;
    }
    // Nothing is shown here: released_ stays false until this timer fires, so the shadow first
    // appears only after the delay.
    platform::SetTimer(GetHWND(), kFirstShowTimer, kFirstShowDelayMs);
    return true;
}

void CShadowWnd::Follow()
{
    const HWND window = GetHWND();
    if (window == nullptr || !platform::IsWindow(owner_)) {
        return;
    }
    RECT ownerRect;
    platform::GetWindowRect(owner_, ownerRect);
    const RECT border = ParseRect(ownerManager_.GetWindowAttribute(L"shadowborder"));
    // Example: an owner at (100,100) sized 400x300 with a border of 10 on each side gives a popup
    // at (90,90) sized 420x320.
    platform::SetWindowPos(window, nullptr, ownerRect.left - border.left, ownerRect.top - border.top,
                           ownerRect.Width() + border.left + border.right,
                           ownerRect.Height() + border.top + border.bottom,
                           platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
    const bool show = released_ && platform::IsWindowVisible(owner_) && !platform::IsIconic(owner_);
    // ShowWindow is called only when the state changes, so plain moves and resizes do not re-show
    // the popup.
    if (show != platform::IsWindowVisible(window)) {
        platform::ShowWindow(window, show ? platform::SW_SHOWNOACTIVATE : platform::SW_HIDE);
    }
}

LRESULT CShadowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == platform::WM_TIMER && wParam == kFirstShowTimer) {
        // Killed before releasing, so the timer acts once.
        platform::KillTimer(GetHWND(), kFirstShowTimer);
        released_ = true;
        Follow();
        return 0;
    }
    return CPassivePopupWnd::HandleMessage(message, wParam, lParam);
}

void CShadowWnd::PaintPopup(cairo_t* context, const RECT& client)
{
    if (cairo_surface_t* image = ownerManager_.GetImage(ownerManager_.GetWindowAttribute(L"shadowimage"))) {
        ImageDescription description;
        // The same margins the window was grown by serve as the image's fixed corners, so the
        // drawn edges line up with the owner's outline.
        description.corner = ParseRect(ownerManager_.GetWindowAttribute(L"shadowborder"));
        CRenderEngine::DrawImage(context, image, client, description);
    }
}

}  // namespace SkinUI
