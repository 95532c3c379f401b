#pragma once

#include <mutex>

namespace platform {

// A lock that the thread holding it may enter again; it is free once every Enter has been
// matched by a Leave on that thread. Leaving a section the caller does not hold is undefined.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();
    // Enters without blocking; false when another thread holds the section.
    bool TryEnter();

private:
    std::recursive_mutex mutex_;
};

}  // namespace platform
