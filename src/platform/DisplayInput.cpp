/*
 * Turns backend input into posted window messages, keeping one pointer state for the process: an
 * active caption drag, whether the left button is down, and the last client press for double-click
 * detection. Presses are hit-tested synchronously, releases end a drag, and moves during a drag
 * reposition the window instead of reaching it.
 */
#include "platform/DisplayInput.h"

#include <cstdlib>
#include <optional>

#include "platform/DisplayWindows.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/TickCount.h"
#include "platform/Window.h"

namespace platform {

namespace {

// startScreen is where the pointer was when the drag began, startTopLeft where the window's corner
// was; later moves shift the window by the pointer's distance from startScreen.
struct PointerMove {
    HWND window = nullptr;
    POINT startScreen;
    POINT startTopLeft;
};

// The pointer of the one thread that shows windows.
struct PointerPress {
    HWND window = nullptr;
    POINT point;
    std::uint32_t tick = 0;
};

struct PointerState {
    std::optional<PointerMove> move;
    // Set by every press or release that is delivered, and read by moves to report MK_LBUTTON.
    bool buttonDown = false;
    // The last client-area press that did not complete a double click.
    std::optional<PointerPress> lastPress;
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
    // Client coordinates are taken to start at the window rectangle's top-left corner.
    return POINT{bounds.left + clientPoint.x, bounds.top + clientPoint.y};
}

// Whether this press completes a double click with the one before; remembers it otherwise.
bool IsDoubleClick(HWND window, POINT point)
{
    const std::uint32_t now = GetTickCount();
    auto& last = Pointer().lastPress;
    // Unsigned tick subtraction still works across wraparound: a last tick of 0xFFFFFF00 and now
    // 0x000000F0 differ by 496, within 500. Distance is checked per axis, a square of 4 pixels
    // each way.
    const bool twice = last && last->window == window && now - last->tick <= kDoubleClickMs &&
                       std::abs(last->point.x - point.x) <= kDoubleClickDistance &&
                       std::abs(last->point.y - point.y) <= kDoubleClickDistance;
    if (twice) {
        // Clearing after a double click makes a third quick press start a new pair rather than
        // another double click.
        last.reset();
    } else {
        last = PointerPress{window, point, now};
    }
    return twice;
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
        // A drag started at screen (100,50) with the window at (80,20) puts it at (110,30) when
        // the pointer reaches (130,60); the window gets no WM_MOUSEMOVE meanwhile.
        SetWindowPos(window, nullptr, move->startTopLeft.x + screen->x - move->startScreen.x,
                     move->startTopLeft.y + screen->y - move->startScreen.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    PostMessage(window, WM_MOUSEMOVE, Pointer().buttonDown ? MK_LBUTTON : 0, MakePointParam(clientPoint.x, clientPoint.y));
}

void DeliverPointerButton(HWND window, bool down, POINT clientPoint, WPARAM modifiers)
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
    // Sent rather than posted: the hit-test answer is needed now to choose the message.
    const LRESULT hit = SendMessage(window, WM_NCHITTEST, 0, MakePointParam(screen->x, screen->y));
    if (hit == HTCLIENT) {
        const UINT message = IsDoubleClick(window, clientPoint) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        PostMessage(window, message, MK_LBUTTON | modifiers, MakePointParam(clientPoint.x, clientPoint.y));
        return;
    }
    // A non-client press breaks any pending double click.
    Pointer().lastPress.reset();
    PostMessage(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MakePointParam(screen->x, screen->y));
    if (hit == HTCAPTION) {
        BeginWindowMove(window, *screen);
    }
}

void DeliverMiddleButton(HWND window, POINT clientPoint)
{
    if (!IsWindowEnabled(window)) {
        return;
    }
    PostMessage(window, WM_MBUTTONDOWN, 0, MakePointParam(clientPoint.x, clientPoint.y));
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

void DeliverKey(HWND window, WPARAM virtualKey, WPARAM modifiers)
{
    if (!IsWindowEnabled(window)) {
        return;
    }
    PostMessage(window, WM_KEYDOWN, virtualKey, static_cast<LPARAM>(modifiers));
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
