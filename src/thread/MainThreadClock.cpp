/*
 * Derives the time from one anchor taken on first use: wall-clock milliseconds, the counter value
 * and counts per millisecond. Example: at 10,000,000 counts per second, 25,000 counts since the
 * anchor add 2.5 ms.
 */
#include "thread/MainThreadClock.h"

#include <cstdint>

#include "platform/PerformanceCounter.h"
#include "platform/SystemTime.h"

namespace {

struct ClockAnchor {
    double unixMilliseconds;
    std::int64_t counter;
    double countsPerMillisecond;
};

const ClockAnchor& Anchor()
{
    static const ClockAnchor anchor{platform::GetUnixTimeMilliseconds(), platform::QueryPerformanceCounter(),
                                    static_cast<double>(platform::QueryPerformanceFrequency()) / 1000.0};
    return anchor;
}

}  // namespace

double MainThreadNow()
{
    const ClockAnchor& anchor = Anchor();
    const double elapsedMs = static_cast<double>(platform::QueryPerformanceCounter() - anchor.counter) /
                             anchor.countsPerMillisecond;
    return (anchor.unixMilliseconds + elapsedMs) / 1000.0;
}
