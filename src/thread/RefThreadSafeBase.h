#pragma once

#include <cstdint>

#include "platform/Interlocked.h"

// Intrusive reference counting whose counts may change on any thread; the last Release deletes
// the object through T's virtual destructor, on the thread that released it. A new object
// starts at 0: wrapping it in a CRefPtr takes the first reference.
template <typename T>
class CRefThreadSafeBase {
public:
    void AddRef() { platform::InterlockedIncrement(refCount_); }

    void Release()
    {
        if (platform::InterlockedDecrement(refCount_) == 0) {
            delete static_cast<T*>(this);
        }
    }

protected:
    CRefThreadSafeBase() = default;
    // A copy is a new object with references of its own.
    CRefThreadSafeBase(const CRefThreadSafeBase&) : refCount_(0) {}
    CRefThreadSafeBase& operator=(const CRefThreadSafeBase&) { return *this; }
    ~CRefThreadSafeBase() = default;

private:
    platform::InterlockedValue refCount_{0};
};
