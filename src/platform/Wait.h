#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Results, time-outs and exit codes shared by everything that can be waited on (threads,
// events, processes), with the values callers compare against.
namespace platform {

using WaitResult = std::uint32_t;

inline constexpr WaitResult kWaitObject0 = 0;
inline constexpr WaitResult kWaitTimeout = 258;
inline constexpr WaitResult kWaitFailed = 0xFFFFFFFF;

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// The exit code of a thread or process that is still running.
inline constexpr std::uint32_t kStillActive = 259;

// Waits on `changed` (with `lock` held) until `signalled()` holds or `timeoutMs` passed on the
// monotonic clock. The condition wait is a cancellation point, so a thread blocked here can
// be terminated.
template <typename Signalled>
WaitResult WaitOnCondition(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                           std::uint32_t timeoutMs, Signalled signalled)
{
    if (timeoutMs == kInfinite) {
        changed.wait(lock, signalled);
        return kWaitObject0;
    }
    const bool done = changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
    return done ? kWaitObject0 : kWaitTimeout;
}

}  // namespace platform
