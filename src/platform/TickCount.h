#pragma once

#include <chrono>
#include <cstdint>

// Milliseconds on the monotonic clock, for elapsed-time checks. The 32-bit count wraps
// after about 49.7 days; callers subtract in unsigned 32-bit arithmetic.
//
// Tests drive time-outs by freezing the count and advancing it by hand instead of sleeping.
// The frozen count is process-wide and safe to read and change from any thread.
namespace platform {

std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();

// From now on both counts return `valueMs` (GetTickCount its low 32 bits; any value below
// 2^64 - 1) until advanced or released.
void FreezeTickCount(std::uint64_t valueMs);
// Moves the frozen count forward; freezes it at the real count first when it is not frozen.
void AdvanceTickCount(std::uint64_t deltaMs);
// Returns to the monotonic clock.
void UseRealTickCount();

// The tick count as a clock for std::chrono, so that timers keep to a frozen count in tests
// as every other time-out does.
struct TickClock {
    using rep = std::int64_t;
    using period = std::milli;
    using duration = std::chrono::milliseconds;
    using time_point = std::chrono::time_point<TickClock>;
    static constexpr bool is_steady = true;

    static time_point now() { return time_point(duration(static_cast<rep>(GetTickCount64()))); }
};

}  // namespace platform
