/*
 * Shows a modal box that needs no skin. Run measures the wrapped text at the display scale and
 * sizes the window from it, then creates, centres and runs it modally. HandleMessage ends the box
 * with Close(1), and each WM_PAINT redraws the whole window into one frame. The layout is fixed: a
 * title bar at the top, the text below it, and the button in the bottom-right corner, each
 * separated by one margin.
 */
#include "uitoolkit/PlainMessageBox.h"

#include <algorithm>
#include <utility>

#include "platform/DisplayWindows.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

namespace {

constexpr int kWidth = 320;
constexpr int kMargin = 16;
constexpr int kTitleHeight = 30;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 26;
constexpr int kDefaultFont = -1;
constexpr std::uint32_t kTitleBackground = 0xFF00396A;
constexpr std::uint32_t kBackground = 0xFFFFFFFF;
constexpr std::uint32_t kText = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kButton = 0xFF1890FF;
constexpr std::uint32_t kBorder = 0xFF767676;

}  // namespace

CPlainMessageBox::CPlainMessageBox(std::wstring title, std::wstring text)
    : title_(std::move(title)), text_(std::move(text))
{
}

void CPlainMessageBox::Run()
{
    // The text wraps to the window width less both margins, so only its height varies. For
    // example, text 40 pixels tall gives a window height of 30+16+40+16+26+16 = 144.
    const SIZE textSize = CRenderEngine::MeasureText(fonts_, text_, kDefaultFont, DT_WORDBREAK, kWidth - 2 * kMargin,
                                                     platform::GetDisplayScale());
    size_ = {kWidth, kTitleHeight + kMargin + textSize.cy + kMargin + kButtonHeight + kMargin};
    if (Create(nullptr, title_, platform::WS_POPUP, 0, 0, 0, size_.cx, size_.cy) == nullptr) {
        return;
    }
    // Init takes the new window's handle, so it can only come after Create has succeeded.
    fonts_.Init(GetHWND());
    Centre();
    RunModal();
}

RECT CPlainMessageBox::OkButton() const
{
    // OK sits one margin in from the right and bottom edges. In the 320x144 box above it spans x
    // 232..304 and y 102..128.
    return {size_.cx - kMargin - kButtonWidth, size_.cy - kMargin - kButtonHeight, size_.cx - kMargin,
            size_.cy - kMargin};
}

LRESULT CPlainMessageBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case platform::WM_PAINT:
        Paint();
        return 0;
    case platform::WM_KEYDOWN:
        // Returning 0 for every WM_KEYDOWN keeps all keys, not only these three, away from the
        // base handler.
        if (wParam == platform::VK_RETURN || wParam == platform::VK_ESCAPE || wParam == platform::VK_SPACE) {
            Close(1);
        }
        return 0;
    case platform::WM_LBUTTONUP:
        // Only the release is tested, so a press anywhere followed by a release over OK closes the
        // box.
        if (OkButton().Contains(platform::PointFromParam(lParam))) {
            Close(1);
        }
        return 0;
    case platform::WM_SYSCOMMAND:
        // The low four bits of a system command are set aside by Windows, so they are masked off
        // before comparing with SC_CLOSE. Other commands fall through to the base handler.
        if ((wParam & 0xFFF0) == platform::SC_CLOSE) {
            Close(1);
            return 0;
        }
        break;
    default:
        break;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void CPlainMessageBox::Paint()
{
    const RECT client{0, 0, size_.cx, size_.cy};
    platform::Frame frame = CRenderEngine::PaintFrame(size_, [&](cairo_t* context) {
        CRenderEngine::FillColor(context, client, kBackground);
        CRenderEngine::FillColor(context, {0, 0, size_.cx, kTitleHeight}, kTitleBackground);
        CRenderEngine::DrawText(context, fonts_, {kMargin / 2, 0, size_.cx - kMargin / 2, kTitleHeight}, title_, kWhite,
                                kDefaultFont, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // The text box ends one margin above the button, which matches the height Run measured.
        CRenderEngine::DrawText(context, fonts_,
                                {kMargin, kTitleHeight + kMargin, size_.cx - kMargin, OkButton().top - kMargin}, text_,
                                kText, kDefaultFont, DT_LEFT | DT_WORDBREAK);
        CRenderEngine::FillColor(context, OkButton(), kButton);
        CRenderEngine::DrawText(context, fonts_, OkButton(), L"确定", kWhite, kDefaultFont,
                                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The border is drawn last, so it lies over the title fill along the top edge.
        CRenderEngine::DrawBorder(context, client, 1, kBorder);
    });
    platform::PresentWindow(GetHWND(), std::move(frame));
}

}  // namespace SkinUI
