#pragma once

#include "platform/CriticalSection.h"

// The program's lock: re-entrant for the thread that holds it.
class CCriticalLock {
public:
    CCriticalLock() = default;
    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;

    void Lock() { section_.Enter(); }
    void Unlock() { section_.Leave(); }

private:
    platform::CriticalSection section_;
};
