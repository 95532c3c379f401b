#pragma once

#include <cstdint>
#include <string>

#include "platform/WindowTypes.h"

namespace platform {

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// Creates a window of a registered class, owned by the calling thread. The class's procedure
// receives WM_NCCREATE and then WM_CREATE with a CREATESTRUCT whose createParams is
// `createParams`; FALSE from the first or -1 from the second refuses the window (null, last
// error 1400). A `parent` of HWND_MESSAGE makes a message-only window.
HWND CreateWindowEx(std::uint32_t exStyle, const std::wstring& className, const std::wstring& windowName,
                    std::uint32_t style, int x, int y, int width, int height, HWND parent, void* createParams);

// Sends WM_DESTROY, destroys the window's children and owned windows, sends WM_NCDESTROY and
// then invalidates the handle. Only the owner thread may destroy a window (else last error 5).
bool DestroyWindow(HWND window);

bool IsWindow(HWND window);
// The parent or owner given at creation; null for top-level and message-only windows.
HWND GetParent(HWND window);
// The window's owner thread, 0 for an invalid window; `processId` receives the process id.
ThreadId GetWindowThreadProcessId(HWND window, std::uint32_t* processId = nullptr);

// Sends WM_ENABLE when the state changes. Returns whether the window was disabled before.
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);

// GWLP_USERDATA, GWLP_WNDPROC (subclassing: keep the old procedure and pass messages on with
// CallWindowProc), GWL_STYLE and GWL_EXSTYLE. Setting returns the previous value. An unknown
// index fails with 1413. Any thread may read and write them.
LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a window procedure returns for messages it does not handle: WM_NCCREATE succeeds,
// WM_CLOSE destroys the window, everything else is answered with 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
