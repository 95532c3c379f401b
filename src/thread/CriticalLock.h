#pragma once

#include <atomic>
#include <cstdint>

#include "platform/CriticalSection.h"

// The program's lock: re-entrant for the thread that holds it.
class CCriticalLock {
public:
    CCriticalLock() = default;
    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;

    void Lock();
    void Unlock();

    // How many entries are currently held; for diagnostics only.
    std::int32_t Holders() const { return holders_.load(); }

private:
    platform::CriticalSection section_;
    std::atomic<std::int32_t> holders_{0};
};
