/*
 * Timers for each thread live in a TimerList reached through the calling thread's message queue.
 * SetTimer and KillTimer first check that a non-null window belongs to the calling thread, then
 * act on that list. Timers are matched by their (window, id) pair. Thread timers, which have a
 * null window, take ids from a counter that starts at 0x1000 and skips ids already in use. NextDue
 * and TakeDue let the message loop decide when to wake and turn the earliest due timer into a
 * WM_TIMER.
 */
#include "platform/Timers.h"

#include <algorithm>

#include "platform/CurrentThread.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"
#include "platform/WindowTable.h"

namespace platform {

namespace {
// Shorter periods would only burn the processor; longer ones overflow the wait.
constexpr UINT kMinimumElapseMs = 10;
constexpr UINT kMaximumElapseMs = 0x7FFFFFFF;

// Window timers need a live window of the calling thread.
bool IsWindowOfThisThread(HWND window)
{
    // An unknown window fails with invalid-handle; a window owned by another thread fails with
    // access-denied.
    const auto owner = WindowTable::Instance().OwnerThread(window);
    if (!owner) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    if (*owner != GetCurrentThreadId()) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    return true;
}
}  // namespace

std::vector<TimerList::Timer>::iterator TimerList::FindTimer(HWND window, UINT_PTR id)
{
    return std::find_if(timers_.begin(), timers_.end(),
                        [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

UINT_PTR TimerList::FreshThreadTimerId()
{
    // Skips ids that thread timers already hold. For example, with next at 0x1000 and 0x1000
    // taken, it returns 0x1001 and leaves next at 0x1002.
    while (FindTimer(nullptr, nextThreadTimerId_) != timers_.end()) {
        ++nextThreadTimerId_;
    }
    return nextThreadTimerId_++;
}

UINT_PTR TimerList::Set(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    // The period is clamped, so 0 becomes 10 ms and 0xFFFFFFFF becomes 0x7FFFFFFF ms.
    const auto interval = std::chrono::milliseconds(std::clamp(elapseMs, kMinimumElapseMs, kMaximumElapseMs));
    const auto due = Clock::now() + interval;
    auto existing = FindTimer(window, id);
    // Only thread timers get fresh ids; a window timer keeps the id it was given, 0 included.
    if (window == nullptr && (id == 0 || existing == timers_.end())) {
        id = FreshThreadTimerId();
        existing = timers_.end();
    }
    // Replacing restarts the period from now and may change the procedure.
    if (existing != timers_.end()) {
        *existing = Timer{window, id, interval, procedure, due};
        return id;
    }
    timers_.push_back(Timer{window, id, interval, procedure, due});
    return id;
}

bool TimerList::Kill(HWND window, UINT_PTR id)
{
    const auto found = FindTimer(window, id);
    if (found == timers_.end()) {
        return false;
    }
    timers_.erase(found);
    return true;
}

void TimerList::KillWindowTimers(HWND window)
{
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window; });
}

// Considers timers whether or not they are already due; returns empty when the filter accepts
// none.
std::optional<TimerList::Clock::time_point> TimerList::NextDue(const MessageFilter& filter) const
{
    std::optional<Clock::time_point> earliest;
    for (const Timer& timer : timers_) {
        if (filter.Accepts(timer.window, WM_TIMER) && (!earliest || timer.due < *earliest)) {
            earliest = timer.due;
        }
    }
    return earliest;
}

std::optional<MSG> TimerList::TakeDue(const MessageFilter& filter, Clock::time_point now, bool remove)
{
    auto earliest = timers_.end();
    for (auto timer = timers_.begin(); timer != timers_.end(); ++timer) {
        // Only timers already due count. The strict `<` keeps the earlier list entry when due
        // times tie.
        if (timer->due <= now && filter.Accepts(timer->window, WM_TIMER) &&
            (earliest == timers_.end() || timer->due < earliest->due)) {
            earliest = timer;
        }
    }
    if (earliest == timers_.end()) {
        return std::nullopt;
    }
    if (remove) {
        // Without remove (a peek), the due time stays put and the same timer is found again.
        earliest->due = now + earliest->interval;
    }
    // The message time is the low 32 bits of the tick count.
    return MSG{earliest->window, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->procedure),
               static_cast<std::uint32_t>(now.time_since_epoch().count())};
}

// The procedure is compared too, so a WM_TIMER taken before its timer was killed, or replaced with
// another procedure, no longer matches.
bool TimerList::IsLive(HWND window, UINT_PTR id, TIMERPROC procedure) const
{
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& timer) {
        return timer.window == window && timer.id == id && timer.procedure == procedure;
    });
}

// A null window skips the ownership check and makes a thread timer.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    if (window != nullptr && !IsWindowOfThisThread(window)) {
        return 0;
    }
    return MessageQueue::ForCurrentThread()->Timers().Set(window, id, elapseMs, procedure);
}

bool KillTimer(HWND window, UINT_PTR id)
{
    if (window != nullptr && !IsWindowOfThisThread(window)) {
        return false;
    }
    // An unknown (window, id) pair fails with invalid-parameter.
    if (!MessageQueue::ForCurrentThread()->Timers().Kill(window, id)) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    return true;
}

}  // namespace platform
