/*
 * Implements Event as a flag guarded by a mutex, with a condition variable that Set wakes and Wait
 * sleeps on.
 */
#include "platform/Event.h"

namespace platform {

Event::Event(ResetKind resetKind, bool initiallySignalled)
    : manualReset_(resetKind == ResetKind::Manual), signalled_(initiallySignalled)
{
}

void Event::Set()
{
    std::lock_guard lock(mutex_);
    signalled_ = true;
    // Manual reset wakes every waiter; auto reset wakes one, since only one may consume the
    // signal.
    if (manualReset_) {
        changed_.notify_all();
        return;
    }
    changed_.notify_one();
}

void Event::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

WaitResult Event::Wait(std::uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const WaitResult result = WaitOnCondition(changed_, lock, timeoutMs, [this] { return signalled_; });
    // The auto-reset flag is cleared under the lock the wait returned with, so only one waiter
    // consumes each Set.
    if (result == kWaitObject0 && !manualReset_) {
        signalled_ = false;
    }
    return result;
}

}  // namespace platform
