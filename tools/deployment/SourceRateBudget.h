#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace deployment {

// The bandwidth cap of a source ("source_rate_limit"): one budget shared by every connection
// to the source, as a mirror behind a capped link behaves. A connection pays for a chunk
// before sending it: Reserve books the chunk's transmission time after everything already
// booked on the source and answers when that time is over, so the bytes sent by time t never
// exceed the rate times the time since the source became busy, from the first byte on. An
// idle source saves no credit: a booking after a pause starts at the moment it is made. A
// connection keeps its next chunk booked while it waits for the current one, so the time it
// spends writing is not lost to the source.
// Thread-safe; one per deployment, used by every source server.
class SourceRateBudget {
public:
    using Clock = std::chrono::steady_clock;

    struct Booking {
        std::uint64_t bytes = 0;
        Clock::time_point due;
    };

    // Chunks are cut to this fraction of a second, so that connections take turns often.
    static constexpr std::uint64_t kSlicesPerSecond = 50;

    // The largest chunk a connection should book at `bytesPerSecond`.
    static std::uint64_t SliceBytes(std::uint64_t bytesPerSecond);

    // Books `bytes` on `source` at `bytesPerSecond`; the chunk may go out at the time returned.
    Clock::time_point Reserve(const std::string& source, std::uint64_t bytes, std::uint64_t bytesPerSecond);

private:
    std::mutex mutex_;
    std::map<std::string, Clock::time_point> bookedUntil_;
};

}  // namespace deployment
