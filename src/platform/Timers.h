#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "platform/MessageFilter.h"
#include "platform/TickCount.h"
#include "platform/WindowTypes.h"

namespace platform {

// The timers of one thread. A due timer becomes a WM_TIMER message only when the thread looks
// for messages and finds no posted ones; taking that message starts the next period, so a
// timer that fell behind by several periods fires once.
class TimerList {
public:
    // Periods run on the tick count, which tests may freeze and advance.
    using Clock = TickClock;

    // Replaces a timer with the same window and id. A thread timer (null window) whose id is 0
    // or unknown gets a fresh id. Returns the timer's id.
    UINT_PTR Set(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
    bool Kill(HWND window, UINT_PTR id);
    void KillWindowTimers(HWND window);

    std::optional<Clock::time_point> NextDue(const MessageFilter& filter) const;
    // The WM_TIMER of the earliest due timer the filter accepts; lParam carries its procedure.
    std::optional<MSG> TakeDue(const MessageFilter& filter, Clock::time_point now, bool remove);
    bool IsLive(HWND window, UINT_PTR id, TIMERPROC procedure) const;

private:
    struct Timer {
        HWND window;
        UINT_PTR id;
        Clock::duration interval;
        TIMERPROC procedure;
        Clock::time_point due;
    };

    std::vector<Timer>::iterator FindTimer(HWND window, UINT_PTR id);
    UINT_PTR FreshThreadTimerId();

    std::vector<Timer> timers_;
    UINT_PTR nextThreadTimerId_ = 0x1000;
};

// `procedure`, when given, is called by DispatchMessage instead of the window procedure.
// Timers belong to the calling thread; a window timer needs a window of that thread.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure = nullptr);
bool KillTimer(HWND window, UINT_PTR id);

}  // namespace platform
