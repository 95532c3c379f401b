/*
 * Counts in nanoseconds of the steady clock, so the frequency is a fixed 10^9 per second.
 */
#include "platform/PerformanceCounter.h"

#include <chrono>

namespace platform {

std::int64_t QueryPerformanceCounter()
{
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count();
}

std::int64_t QueryPerformanceFrequency()
{
    return 1000000000;
}

}  // namespace platform
