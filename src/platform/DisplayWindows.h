#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Display.h"
#include "platform/DisplayTypes.h"

// Geometry, visibility, focus and painting of windows that appear on the display, under the
// names window code is written against. The state lives here; the active display backend
// (Display.h) is told of every change. All functions belong to the window's own thread.
//
// Painting works as on the desktop it imitates: InvalidateRect marks a window, and when the
// thread's loop runs out of posted messages a WM_PAINT is posted for each marked visible
// window. The window procedure paints a Frame and hands it over with PresentWindow.
namespace platform {

inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;

// SW_HIDE, SW_SHOWNORMAL, SW_SHOW, SW_SHOWNOACTIVATE, SW_MINIMIZE, SW_SHOWMINIMIZED,
// SW_RESTORE. Sends WM_SHOWWINDOW when visibility changes and WM_SIZE when minimising or
// restoring. Returns whether the window was visible before.
bool ShowWindow(HWND window, int command);
// Sends WM_MOVE and WM_SIZE (client size in lParam) for what changed. `insertAfter` is accepted
// for its shape only.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool GetWindowRect(HWND window, RECT& rect);
// The client area is the whole window: no system frame is drawn.
bool GetClientRect(HWND window, RECT& rect);
bool IsWindowVisible(HWND window);
bool IsIconic(HWND window);

bool SetWindowText(HWND window, std::wstring_view text);
std::wstring GetWindowText(HWND window);
// The window's shape: a rectangle with corners rounded by an ellipse of this size.
bool SetWindowRoundRegion(HWND window, int ellipseWidth, int ellipseHeight);
bool SetWindowIcon(HWND window, const Frame& icon);

// Keyboard input goes to the focus window. Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the
// new one; returns the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();

// Marks the whole window for the next WM_PAINT (the rectangle only narrows nothing: every
// paint is complete).
bool InvalidateRect(HWND window, const RECT* rect, bool erase);
// Sends WM_PAINT at once when the window is marked.
bool UpdateWindow(HWND window);
// The window's newest picture, in device pixels.
bool PresentWindow(HWND window, Frame frame);
std::optional<Frame> LastPresentedFrame(HWND window);

// The user may drag the window from here on (the left button is down at `screenPoint`).
void BeginWindowMove(HWND window, POINT screenPoint);
// Tells an input method where the caret is, in client coordinates.
void SetTextInputSpot(HWND window, POINT clientPoint);

// The work area of the screen and the display's scale: device pixels per logical pixel.
RECT GetWorkArea();
double GetDisplayScale();
bool DisplaySupportsLayeredWindows();
const char* DisplayName();

// What a window procedure answers for display messages it leaves alone: WM_SYSCOMMAND
// minimises, restores or sends WM_CLOSE; WM_NCHITTEST answers HTCLIENT; everything else
// goes to DefWindowProc.
LRESULT DefDisplayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Writes the window as a PNG: its newest frame (painted first when it has none or is marked)
// over the click-through companions it owns, such as its shadow, and under its shown tooltips. False when the window does
// not exist or the file cannot be written.
bool SnapshotWindow(HWND window, const std::string& hostPath);

// Drops what the table keeps of a window; window procedures call it on WM_NCDESTROY.
void ForgetDisplayWindow(HWND window);

// The table's view of a window, for backends and input translation.
std::optional<DisplayWindow> FindDisplayWindow(HWND window);
// The user or the window manager moved the window: records it and sends WM_MOVE, without
// telling the backend again.
void MoveDisplayWindowTo(HWND window, POINT topLeft);

}  // namespace platform
