/*
 * Routes posted and sent messages to the queue of the thread that owns the target window, found
 * through the window table. A send to a window of the calling thread calls its procedure directly.
 * Any other send waits on the calling thread's own queue for the reply, handling messages sent to
 * that thread meanwhile.
 */
#include "platform/MessageSending.h"

#include "platform/CurrentThread.h"
#include "platform/MessageQueue.h"
#include "platform/WindowTable.h"

namespace platform {

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == nullptr) {
        return MessageQueue::ForCurrentThread()->Post(MSG{nullptr, message, wParam, lParam, MessageTime()});
    }
    const auto owner = WindowTable::Instance().OwnerThread(window);
    // No queue, or a closed one, means the owner thread has ended, which is reported as an invalid
    // window.
    const auto queue = owner ? MessageQueue::ForThread(*owner) : nullptr;
    if (!queue || !queue->Post(MSG{window, message, wParam, lParam, MessageTime()})) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    return true;
}

bool PostThreadMessage(ThreadId thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto queue = MessageQueue::ForThread(thread);
    if (!queue || !queue->Post(MSG{nullptr, message, wParam, lParam, MessageTime()})) {
        SetLastError(kErrorInvalidThreadId);
        return false;
    }
    return true;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& table = WindowTable::Instance();
    const auto owner = table.OwnerThread(window);
    if (!owner) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    if (*owner == GetCurrentThreadId()) {
        const WNDPROC procedure = table.Procedure(window);
        // A window with no procedure gives 0 without setting an error.
        return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
    }
    const auto target = MessageQueue::ForThread(*owner);
    // The sender's queue is created if needed, since the receiving thread wakes the sender through
    // that queue when the reply is ready.
    const auto self = MessageQueue::ForCurrentThread();
    const auto sent = std::make_shared<SentMessage>(MSG{window, message, wParam, lParam, MessageTime()}, self);
    if (!target || !target->Send(sent)) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    return self->WaitForReply(*sent);
}

}  // namespace platform
