#pragma once

#include "platform/WindowTypes.h"

namespace platform {

// Queues a message for the window's thread; any thread may post. A null window posts to the
// calling thread itself. Fails with 1400 for a window that no longer exists.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Fails with 1444 when the thread has no message queue (it never used windows, messages or
// timers) or has ended.
bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window procedure and returns its result. On the window's own thread this is a
// direct call. From another thread the message is handed to the owner thread, which handles it
// the next time it looks for messages (GetMessage, PeekMessage, or while itself waiting in
// SendMessage); the sender waits for that without a time limit, handling messages sent to its
// own thread meanwhile. Returns 0 with 1400 for an invalid window, and 0 when the owner thread
// ends before handling it.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
