#pragma once

#include "platform/MessageSource.h"
#include "platform/WindowTypes.h"

namespace platform {

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Waits for the next message of the calling thread that the filter (window, first..last;
// null and 0..0 for all) accepts. Messages other threads send are handled inside the call.
// Order: posted messages as posted, then WM_QUIT once PostQuitMessage was called, then input
// from the thread's message sources, then WM_TIMER of a due timer. Returns 1, 0 for WM_QUIT,
// or -1 for an invalid filter window. Loops may nest: a window procedure may run its own.
int GetMessage(MSG& message, HWND window, UINT first, UINT last);
// As GetMessage without waiting; PM_NOREMOVE leaves the message where it is.
bool PeekMessage(MSG& message, HWND window, UINT first, UINT last, UINT removeFlags);

// Display sources post character messages themselves, knowing the keyboard layout, so there is
// nothing to translate: always false.
bool TranslateMessage(const MSG& message);
// Calls the window procedure of the message's window (of the calling thread), or the timer
// procedure of a WM_TIMER whose lParam names the procedure of a live timer of this thread.
LRESULT DispatchMessage(const MSG& message);

// GetMessage returns 0 with `exitCode` in wParam after the calling thread's posted messages.
void PostQuitMessage(int exitCode);

// Extra descriptors the calling thread's loop waits on. The caller keeps the source alive and
// removes it before destroying it.
void AddMessageSource(MessageSource& source);
void RemoveMessageSource(MessageSource& source);

}  // namespace platform
