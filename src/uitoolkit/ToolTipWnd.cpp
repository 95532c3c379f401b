/*
 * Draws and places a single-line tooltip popup for a paint manager's window. ShowAt creates the
 * popup on first use and sizes it from the text as measured in the owner's default font. It keeps
 * the popup inside the work area and shows it without activation. PaintPopup later draws the
 * stored text_ with the same padding the size allowed for.
 */
#include "uitoolkit/ToolTipWnd.h"

#include <algorithm>

#include "platform/DisplayWindows.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

namespace {

constexpr int kPadding = 4;
// Below the pointer's arrow, as desktops place their tooltips.
constexpr POINT kOffsetFromPointer{2, 20};
constexpr std::uint32_t kBackground = 0xFFFFFFE1;
constexpr std::uint32_t kBorder = 0xFF767676;
constexpr std::uint32_t kTextColor = 0xFF000000;
constexpr int kDefaultFont = -1;

}  // namespace

CToolTipWnd::CToolTipWnd(CPaintManagerUI& ownerManager) : ownerManager_(ownerManager) {}

void CToolTipWnd::ShowAt(HWND owner, const std::wstring& text, POINT screenPoint)
{
    if (GetHWND() == nullptr &&
        Create(owner, L"", platform::WS_POPUP, platform::WS_EX_TOOLWINDOW | platform::WS_EX_TRANSPARENT) == nullptr) {
        return;
    }
    text_ = text;
    // Width is the text plus kPadding on both sides plus 2 for the one-pixel border. Height adds
    // the same amounts to the font height.
    const int width = CRenderEngine::TextWidth(ownerManager_, text_, kDefaultFont) + 2 * kPadding + 2;
    const int height = ownerManager_.GetFontHeight(kDefaultFont) + 2 * kPadding + 2;
    const RECT work = platform::GetWorkArea();
    // std::max keeps the upper bound from falling below the lower one, so the clamp range stays
    // valid even when the popup is wider than the work area. For example, a work area of 0..1920,
    // a width of 200 and a pointer at x 1800 give 1802, clamped to 1720.
    const int x = std::clamp(screenPoint.x + kOffsetFromPointer.x, work.left, std::max(work.left, work.right - width));
    const int y = std::clamp(screenPoint.y + kOffsetFromPointer.y, work.top, std::max(work.top, work.bottom - height));
    platform::SetWindowPos(GetHWND(), nullptr, x, y, width, height, platform::SWP_NOZORDER | platform::SWP_NOACTIVATE);
    // Forces a repaint, since a new text of the same size would otherwise leave the old text
    // drawn.
    platform::InvalidateRect(GetHWND(), nullptr, false);
    platform::ShowWindow(GetHWND(), platform::SW_SHOWNOACTIVATE);
}

void CToolTipWnd::Hide()
{
    if (IsShown()) {
        platform::ShowWindow(GetHWND(), platform::SW_HIDE);
    }
}

bool CToolTipWnd::IsShown() const
{
    return GetHWND() != nullptr && platform::IsWindowVisible(GetHWND());
}

void CToolTipWnd::PaintPopup(cairo_t* context, const RECT& client)
{
    CRenderEngine::FillColor(context, client, kBackground);
    CRenderEngine::DrawBorder(context, client, 1, kBorder);
    // The text rectangle is inset by the border and the padding, matching the amounts added to the
    // size in ShowAt.
    const RECT textRect{client.left + kPadding + 1, client.top + 1, client.right - kPadding - 1, client.bottom - 1};
    CRenderEngine::DrawText(context, ownerManager_, textRect, text_, kTextColor, kDefaultFont,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace SkinUI
