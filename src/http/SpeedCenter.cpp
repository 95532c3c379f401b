/*
 * Counts the bytes a workshop's workers receive and, once enabled, makes a worker that passes the
 * current slice's budget wait for the wake event or for kMaxWaitMs.
 */
#include "http/SpeedCenter.h"

#include "logger/TraceLogger.h"
#include "platform/TickCount.h"
#include "thread/CriticalLockGuard.h"

// Automatic reset, initially unset: each Set releases one waiting worker.
CSpeedCenter::CSpeedCenter() : wakeEvent_(platform::Event::ResetKind::Automatic, false) {}

void CSpeedCenter::Enable(std::uint64_t bytesPerSecond)
{
    CCriticalLockGuard guard(&lock_);
    downloadLimit_ = bytesPerSecond;
    enabled_ = true;
}

void CSpeedCenter::AddDownloadSize(std::uint64_t bytes)
{
    bool throttle = false;
    {
        CCriticalLockGuard guard(&lock_);
        if (!enabled_) {
            return;
        }
        downloaded_ += bytes;
        // Example: a limit of 1048576 with slice_ 0 allows 104857 bytes, and the byte that reaches
        // that total makes this worker wait.
        const std::uint64_t allowance =
            static_cast<std::uint64_t>(slice_ + 1) * downloadLimit_ / kSlicesPerSecond;
        throttle = allowance <= downloaded_;
    }
    // The lock is released before waiting, so other workers can still count their bytes.
    if (!throttle) {
        return;
    }
    TraceLogger::GetInstance()->Print(BaseLogger::kLevelInfo, L"CSpeedCenter::AddDownloadSize %lld %lld",
                                      static_cast<long long>(downloadLimit_),
                                      static_cast<long long>(downloaded_));
    WaitForWakeOrTicks();
}

void CSpeedCenter::WaitForWakeOrTicks()
{
    // Measured on the tick count rather than by one long wait, so that the tick seam drives it.
    const std::uint32_t begin = platform::GetTickCount();
    while (platform::GetTickCount() - begin < kMaxWaitMs) {
        if (wakeEvent_.Wait(kWakePollMs) == platform::kWaitObject0) {
            return;
        }
    }
}

std::uint64_t CSpeedCenter::Downloaded() const
{
    CCriticalLockGuard guard(&lock_);
    return downloaded_;
}
