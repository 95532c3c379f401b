#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Wait.h"

namespace platform {

// A signalled/non-signalled flag threads can wait on. A manual-reset event stays signalled
// and releases every waiter until Reset(); an auto-reset event releases one waiter and
// becomes non-signalled again as that waiter returns.
class Event {
public:
    enum class ResetKind { Manual, Automatic };

    Event(ResetKind resetKind, bool initiallySignalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();

    // kWaitObject0 when the event was (or became) signalled within `timeoutMs`, else
    // kWaitTimeout. A cancellation point.
    WaitResult Wait(std::uint32_t timeoutMs);

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
};

}  // namespace platform
