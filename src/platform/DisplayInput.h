#pragma once

#include <cstdint>
#include <string_view>

#include "platform/DisplayTypes.h"

// Input as a display backend reports it, turned into the messages window procedures expect,
// the way the desktop being imitated does it: a button press first asks the window what lies
// under the pointer (WM_NCHITTEST); in the client area it becomes WM_LBUTTONDOWN, elsewhere
// WM_NCLBUTTONDOWN, and on the caption it starts moving the window with the pointer until the
// button is released. A second press near the first within kDoubleClickMs (by the tick count)
// becomes WM_LBUTTONDBLCLK. Messages are posted, so they keep their order with everything else.
//
// Backends call these on the thread that owns the window; tests call them to inject input
// into the headless display exactly as the X11 backend would. Points are client coordinates
// in logical pixels.
namespace platform {

inline constexpr std::uint32_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickDistance = 4;

void DeliverPointerMove(HWND window, POINT clientPoint);
// `modifiers`: MK_SHIFT and MK_CONTROL held at the press.
void DeliverPointerButton(HWND window, bool down, POINT clientPoint, WPARAM modifiers = 0);
// The middle button pressed (X's "paste the primary selection here").
void DeliverMiddleButton(HWND window, POINT clientPoint);
void DeliverPointerLeave(HWND window);
// Move there, press and release.
void DeliverClick(HWND window, POINT clientPoint);
// WM_KEYDOWN with a virtual-key code (letters as their upper-case character) and the
// modifiers MK_SHIFT and MK_CONTROL held with it in lParam.
void DeliverKey(HWND window, WPARAM virtualKey, WPARAM modifiers = 0);
// One WM_CHAR per character, as an input method commits it.
void DeliverText(HWND window, std::wstring_view text);
// The user asked to close the window from outside (the window manager's close).
void DeliverCloseRequest(HWND window);
// Part of the window must be painted again.
void DeliverExposed(HWND window);

// Moves the window with the pointer from `screenPoint` on, until the button is released.
void StartPointerMove(HWND window, POINT screenPoint);

}  // namespace platform
