/*
 * Implements the message loop calls on top of the calling thread's MessageQueue. GetMessage and
 * PeekMessage pull from that queue through a filter, DispatchMessage routes a message to its
 * window or timer procedure, and quit requests and message sources go to the same queue.
 */
#include "platform/MessageLoop.h"

#include "platform/CurrentThread.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/WindowTable.h"

namespace platform {

int GetMessage(MSG& message, HWND window, UINT first, UINT last)
{
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return -1;
    }
    // Next with wait set returns only once it has a message, so the dereference always has a
    // value. A WM_QUIT also ends a loop that filters on a window, because the quit check ignores
    // the window.
    message = *MessageQueue::ForCurrentThread()->Next(MessageFilter{window, first, last}, true, true);
    return message.message == WM_QUIT ? 0 : 1;
}

bool PeekMessage(MSG& message, HWND window, UINT first, UINT last, UINT removeFlags)
{
    const auto next = MessageQueue::ForCurrentThread()->Next(MessageFilter{window, first, last},
                                                             (removeFlags & PM_REMOVE) != 0, false);
    if (!next) {
        return false;
    }
    message = *next;
    return true;
}

bool TranslateMessage(const MSG&)
{
    return false;
}

LRESULT DispatchMessage(const MSG& message)
{
    if (message.message == WM_TIMER && message.lParam != 0) {
        // Only a live timer's own procedure is called: a posted WM_TIMER cannot make this
        // thread jump to an arbitrary address.
        const auto procedure = reinterpret_cast<TIMERPROC>(message.lParam);
        if (MessageQueue::ForCurrentThread()->Timers().IsLive(message.hwnd, message.wParam, procedure)) {
            procedure(message.hwnd, WM_TIMER, message.wParam, message.time);
        }
        return 0;
    }
    if (message.hwnd == nullptr) {
        return 0;
    }
    auto& table = WindowTable::Instance();
    const auto owner = table.OwnerThread(message.hwnd);
    if (!owner) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // A window owned by another thread is refused with 5 rather than called from here.
    if (*owner != GetCurrentThreadId()) {
        SetLastError(kErrorAccessDenied);
        return 0;
    }
    return CallWindowProc(table.Procedure(message.hwnd), message.hwnd, message.message, message.wParam,
                          message.lParam);
}

void PostQuitMessage(int exitCode)
{
    MessageQueue::ForCurrentThread()->PostQuit(exitCode);
}

void AddMessageSource(MessageSource& source)
{
    MessageQueue::ForCurrentThread()->AddSource(source);
}

void RemoveMessageSource(MessageSource& source)
{
    MessageQueue::ForCurrentThread()->RemoveSource(source);
}

}  // namespace platform
