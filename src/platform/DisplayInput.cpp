#include "platform/DisplayInput.h"

#include <optional>

#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace platform {

namespace {

struct PointerMove {
    HWND window = nullptr;
    POINT startScreen;
    POINT startTopLeft;
};

// The pointer of the one thread that shows windows.
struct PointerState {
    std::optional<PointerMove> move;
    bool buttonDown = false;
};

PointerState& Pointer()
{
    static PointerState state;
    return state;
}

std::optional<PointerMove>& ActiveMove()
{
    return Pointer().move;
}

std::optional<POINT> ToScreen(HWND window, POINT clientPoint)
{
    RECT bounds;
    if (!GetWindowRect(window, bounds)) {
        return std::nullopt;
    }
    return POINT{bounds.left + clientPoint.x, bounds.top + clientPoint.y};
}

}  // namespace

void DeliverPointerMove(HWND window, POINT clientPoint)
{
    const auto screen = ToScreen(window, clientPoint);
    if (!screen) {
        return;
    }
    auto& move = ActiveMove();
    if (move && move->window == window) {
        SetWindowPos(window, nullptr, move->startTopLeft.x + screen->x - move->startScreen.x,
                     move->startTopLeft.y + screen->y - move->startScreen.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    PostMessage(window, WM_MOUSEMOVE, Pointer().buttonDown ? MK_LBUTTON : 0, MakePointParam(clientPoint.x, clientPoint.y));
}

void DeliverPointerButton(HWND window, bool down, POINT clientPoint)
{
    const auto screen = ToScreen(window, clientPoint);
    // A disabled window (the owner of a modal dialog) takes no input.
    if (!screen || (down && !IsWindowEnabled(window))) {
        return;
    }
    Pointer().buttonDown = down;
    if (!down) {
        auto& move = ActiveMove();
        if (move) {
            move.reset();
            return;
        }
        PostMessage(window, WM_LBUTTONUP, 0, MakePointParam(clientPoint.x, clientPoint.y));
        return;
    }
    const LRESULT hit = SendMessage(window, WM_NCHITTEST, 0, MakePointParam(screen->x, screen->y));
    if (hit == HTCLIENT) {
        PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(clientPoint.x, clientPoint.y));
        return;
    }
    PostMessage(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MakePointParam(screen->x, screen->y));
    if (hit == HTCAPTION) {
        BeginWindowMove(window, *screen);
    }
}

void DeliverPointerLeave(HWND window)
{
    PostMessage(window, WM_MOUSELEAVE, 0, 0);
}

void DeliverClick(HWND window, POINT clientPoint)
{
    DeliverPointerMove(window, clientPoint);
    DeliverPointerButton(window, true, clientPoint);
    DeliverPointerButton(window, false, clientPoint);
}

void DeliverKey(HWND window, WPARAM virtualKey)
{
    if (!IsWindowEnabled(window)) {
        return;
    }
    PostMessage(window, WM_KEYDOWN, virtualKey, 0);
}

void DeliverText(HWND window, std::wstring_view text)
{
    if (!IsWindowEnabled(window)) {
        return;
    }
    for (const wchar_t character : text) {
        PostMessage(window, WM_CHAR, static_cast<WPARAM>(character), 0);
    }
}

void DeliverCloseRequest(HWND window)
{
    PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DeliverExposed(HWND window)
{
    InvalidateRect(window, nullptr, false);
}

void StartPointerMove(HWND window, POINT screenPoint)
{
    RECT bounds;
    if (!GetWindowRect(window, bounds)) {
        return;
    }
    ActiveMove() = PointerMove{window, screenPoint, {bounds.left, bounds.top}};
}

}  // namespace platform
