#pragma once

#include "thread/CriticalLock.h"

// Holds a lock for the guard's scope; a null lock is accepted and guards nothing.
class CCriticalLockGuard {
public:
    explicit CCriticalLockGuard(CCriticalLock* lock) : lock_(lock)
    {
        if (lock_ != nullptr) {
            lock_->Lock();
        }
    }
    ~CCriticalLockGuard()
    {
        if (lock_ != nullptr) {
            lock_->Unlock();
        }
    }
    CCriticalLockGuard(const CCriticalLockGuard&) = delete;
    CCriticalLockGuard& operator=(const CCriticalLockGuard&) = delete;

private:
    CCriticalLock* lock_;
};
