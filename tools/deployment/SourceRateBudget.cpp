/*
 * Books per-source send time for a shared rate limit: each reservation extends the source's
 * booked-until point by the time its bytes take at the given rate.
 */
#include "deployment/SourceRateBudget.h"

#include <algorithm>

namespace deployment {

std::uint64_t SourceRateBudget::SliceBytes(std::uint64_t bytesPerSecond)
{
    return std::max<std::uint64_t>(1, bytesPerSecond / kSlicesPerSecond);
}

SourceRateBudget::Clock::time_point SourceRateBudget::Reserve(const std::string& source, std::uint64_t bytes,
                                                              std::uint64_t bytesPerSecond)
{
    const auto duration = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(bytes * 1'000'000'000ULL / bytesPerSecond));
    std::lock_guard lock(mutex_);
    auto& booked = bookedUntil_[source];
    // Taking the later of now and the booking keeps idle time from being banked: 1000 bytes at
    // 10000 B/s end 100 ms past that point.
    booked = std::max(booked, Clock::now()) + duration;
    return booked;
}

}  // namespace deployment
