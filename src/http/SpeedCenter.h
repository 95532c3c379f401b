#pragma once

#include <cstdint>

#include "platform/Event.h"
#include "thread/CriticalLock.h"

// The download-rate limiter of one curl workshop: a worker whose transfers ran ahead of the
// budget of the current tenth of a second waits, which slows every transfer of that workshop.
// It starts switched off, and the program never switches it on.
class CSpeedCenter {
public:
    static constexpr std::uint64_t kDefaultDownloadLimit = 1048576;
    static constexpr std::uint32_t kMaxWaitMs = 1000;

    CSpeedCenter();
    CSpeedCenter(const CSpeedCenter&) = delete;
    CSpeedCenter& operator=(const CSpeedCenter&) = delete;

    void Enable(std::uint64_t bytesPerSecond);

    // Worker thread. May block for up to kMaxWaitMs (on the tick count) once the budget is spent.
    void AddDownloadSize(std::uint64_t bytes);

    std::uint64_t Downloaded() const;

private:
    static constexpr std::int32_t kSlicesPerSecond = 10;
    static constexpr std::uint32_t kWakePollMs = 10;

    // Until the wake event is set or kMaxWaitMs of ticks have passed.
    void WaitForWakeOrTicks();

    bool enabled_ = false;
    std::uint64_t downloadLimit_ = kDefaultDownloadLimit;
    std::uint64_t downloaded_ = 0;
    std::int32_t slice_ = 0;
    platform::Event wakeEvent_;
    mutable CCriticalLock lock_;
};
