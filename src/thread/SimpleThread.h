#pragma once

#include <atomic>
#include <cstdint>

#include "platform/ThreadHandle.h"

// A worker thread whose body is Run(). The owner starts it, and stops it with a time-out after
// which the thread is terminated. Subclasses stop their thread in their own destructor, while
// Run can still be called.
//
// Only the owner's side ever touches the handle: the ending thread leaves it alone, and the
// handle keeps reporting the thread's end, so it is never closed twice nor waited on after
// being closed.
//
// Run uses the subclass's members until it has returned or unwound, so DestroyThread (except
// from Run itself) returns only once the thread has ended: the owner may free everything Run
// uses as soon as it returns. A terminated thread ends at its next cancellation point; one
// that has not ended after a grace second is logged and then waited for without limit, as
// freeing under it would be worse than a late exit. A termination of the thread calling
// DestroyThread (typically from a destructor, where an unwind would end the process) is held
// back until DestroyThread returns.
class CSimpleThread {
public:
    CSimpleThread() = default;
    CSimpleThread(const CSimpleThread&) = delete;
    CSimpleThread& operator=(const CSimpleThread&) = delete;
    virtual ~CSimpleThread() = default;

    // Asks Run to stop, waits up to `timeoutMs` (platform::kInfinite: without limit),
    // terminates a thread that is still running then and waits for it to end. Called from Run
    // itself it does not wait. Always true. Owner's thread, or Run itself.
    virtual bool DestroyThread(std::uint32_t timeoutMs);
    // True when a thread runs afterwards: the one already running, or a new one.
    virtual bool StartThread();

protected:
    virtual void Run() = 0;

    // Run polls this to end early once the owner asks it to stop.
    bool StopRequested() const { return stopRequested_.load(); }

private:
    static std::uint32_t ThreadEntry(void* self);
    bool IsRunning() const;
    void WaitForTerminatedThread() const;

    platform::ThreadHandle thread_;
    std::atomic<bool> stopRequested_{false};
};
