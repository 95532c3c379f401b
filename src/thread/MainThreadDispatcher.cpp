/*
 * Runs posted tasks on the main thread through a queue guarded by one lock, in state that lives
 * for the whole process. A poster appends under the lock and posts the registered wake message
 * only when the queue was empty. The hidden window's procedure then pumps, moving each item out
 * under the lock and running it outside, so tasks may post more. Init creates the window and wakes
 * it for tasks that were already waiting. Shutdown empties the queue and refuses later posts until
 * Init runs again.
 */
#include "thread/MainThreadDispatcher.h"

#include <deque>
#include <utility>

#include "platform/MessageSending.h"
#include "platform/RegisteredMessages.h"
#include "platform/Window.h"
#include "platform/WindowClassRegistry.h"
#include "thread/CriticalLock.h"
#include "thread/CriticalLockGuard.h"
#include "thread/MainThreadClock.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"ThreadingWindowClass";
constexpr wchar_t kWakeMessageName[] = L"com.tovik.MainThreadFired";
// The pump yields to the message loop after this much work, so a flood of results never
// freezes the window.
constexpr double kPumpBudgetSeconds = 0.05;

struct QueueItem {
    MainThreadTaskRunner runner = nullptr;
    CRefPtr<MainThreadTaskBase> task;
};

struct DispatcherState {
    CCriticalLock queueLock;
    std::deque<QueueItem> queue;
    platform::HWND window = nullptr;
    platform::UINT wakeMessage = 0;
    bool shutDown = false;
};

// Never destroyed: workers may still post while the process exits.
DispatcherState& State()
{
    static DispatcherState* const state = new DispatcherState();
    return *state;
}

void Wake(platform::HWND window, platform::UINT wakeMessage)
{
    if (window != nullptr) {
        platform::PostMessage(window, wakeMessage, 0, 0);
    }
}

void Pump()
{
    DispatcherState& state = State();
    const double start = MainThreadNow();
    for (;;) {
        // Each item is moved out under the lock and run after the lock is released, so other
        // threads can keep posting while a task runs.
        QueueItem item;
        {
            CCriticalLockGuard guard(&state.queueLock);
            if (state.queue.empty()) {
                return;
            }
            item = std::move(state.queue.front());
            state.queue.pop_front();
        }
        item.runner(item.task);
        // When the budget runs out, items may be left. Posting one more wake hands control back to
        // the message loop, which pumps again later.
        if (MainThreadNow() - start > kPumpBudgetSeconds) {
            CCriticalLockGuard guard(&state.queueLock);
            Wake(state.window, state.wakeMessage);
            return;
        }
    }
}

platform::LRESULT PumpWindowProcedure(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                      platform::LPARAM lParam)
{
    // The check against 0 keeps unrelated messages from matching before Init has registered the
    // wake message.
    if (message != 0 && message == State().wakeMessage) {
        Pump();
        return 0;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RunTask(const CRefPtr<MainThreadTaskBase>& task)
{
    if (task) {
        task->Run();
    }
}

void PostToMainThread(MainThreadTaskRunner runner, const CRefPtr<MainThreadTaskBase>& task)
{
    DispatcherState& state = State();
    platform::HWND window = nullptr;
    platform::UINT wakeMessage = 0;
    {
        CCriticalLockGuard guard(&state.queueLock);
        if (state.shutDown) {
            return;
        }
        const bool wasEmpty = state.queue.empty();
        state.queue.push_back({runner, task});
        // A non-empty queue already has a wake pending or a pump running that will reach this
        // item. Only the change from empty to non-empty posts a wake.
        if (!wasEmpty) {
            return;
        }
        window = state.window;
        wakeMessage = state.wakeMessage;
    }
    // The wake is posted after the lock is released, using the window and message copied under it.
    Wake(window, wakeMessage);
}

void InitMainThreadDispatcher()
{
    DispatcherState& state = State();
    {
        CCriticalLockGuard guard(&state.queueLock);
        // IsWindow makes a window destroyed elsewhere count as absent, so Init creates a new one.
        if (state.window != nullptr && platform::IsWindow(state.window)) {
            return;
        }
    }
    const platform::UINT wakeMessage = platform::RegisterWindowMessage(kWakeMessageName);
    // A class left from an earlier start of the dispatcher serves again.
    platform::RegisterClass({kWindowClassName, PumpWindowProcedure, 0});
    const platform::HWND window =
        platform::CreateWindowEx(0, kWindowClassName, L"", 0, 0, 0, 0, 0, platform::HWND_MESSAGE, nullptr);

    bool hasQueuedTasks = false;
    {
        CCriticalLockGuard guard(&state.queueLock);
        state.wakeMessage = wakeMessage;
        state.window = window;
        // Clearing shutDown lets posting resume after an earlier Shutdown.
        state.shutDown = false;
        hasQueuedTasks = !state.queue.empty();
    }
    // Tasks posted before the window existed found no one to wake.
    if (hasQueuedTasks) {
        Wake(window, wakeMessage);
    }
}

void ShutdownMainThreadDispatcher()
{
    DispatcherState& state = State();
    std::deque<QueueItem> discarded;
    platform::HWND window = nullptr;
    {
        CCriticalLockGuard guard(&state.queueLock);
        discarded.swap(state.queue);
        // Clearing the window under the lock means no later Wake targets the window that is about
        // to be destroyed.
        window = std::exchange(state.window, nullptr);
        state.shutDown = true;
    }
    // Released outside the lock: a task's destructor may post, which is now refused.
    while (!discarded.empty()) {
        discarded.pop_back();
    }
    if (window != nullptr) {
        platform::DestroyWindow(window);
    }
}
