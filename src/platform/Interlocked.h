#pragma once

#include <atomic>
#include <cstdint>

// Atomic operations on shared 32-bit counts, returning what the callers compare against.
namespace platform {

using InterlockedValue = std::atomic<std::int32_t>;

// Returns the new value.
inline std::int32_t InterlockedIncrement(InterlockedValue& value)
{
    return value.fetch_add(1) + 1;
}

// Returns the new value.
inline std::int32_t InterlockedDecrement(InterlockedValue& value)
{
    return value.fetch_sub(1) - 1;
}

// Returns the previous value.
inline std::int32_t InterlockedExchange(InterlockedValue& value, std::int32_t newValue)
{
    return value.exchange(newValue);
}

// Stores `exchange` only when the value equals `comparand`; returns the previous value either way.
inline std::int32_t InterlockedCompareExchange(InterlockedValue& value, std::int32_t exchange,
                                               std::int32_t comparand)
{
    value.compare_exchange_strong(comparand, exchange);
    return comparand;
}

}  // namespace platform
