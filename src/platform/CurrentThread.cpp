/*
 * Sleeps on the monotonic clock or yields, and reports the kernel ids of the calling thread and
 * process.
 */
#include "platform/CurrentThread.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void Sleep(std::uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // An absolute deadline makes a sleep resumed after a signal wait only the time left; 1500 ms
    // from 0.7 s carries to +2 s and 0.2 s.
    timespec wakeUp{};
    clock_gettime(CLOCK_MONOTONIC, &wakeUp);
    wakeUp.tv_sec += milliseconds / 1000;
    wakeUp.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (wakeUp.tv_nsec >= 1000000000L) {
        wakeUp.tv_sec += 1;
        wakeUp.tv_nsec -= 1000000000L;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wakeUp, nullptr) == EINTR) {
    }
}

std::uint32_t GetCurrentThreadId()
{
    return static_cast<std::uint32_t>(gettid());
}

std::uint32_t GetCurrentProcessId()
{
    return static_cast<std::uint32_t>(getpid());
}

}  // namespace platform
