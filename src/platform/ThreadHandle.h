#pragma once

#include <cstdint>
#include <memory>

#include "platform/Wait.h"

namespace platform {

using ThreadProcedure = std::uint32_t (*)(void* argument);

struct ThreadState;

// A reference to a thread started by BeginThread. Copies share the thread; each copy is an
// independent reference that is dropped by Close() or by its destructor, so the thread and
// whoever watches it can each hold and drop their own without agreeing on who goes last. The
// thread's exit code and ended state stay readable through any remaining copy after the
// thread has ended.
//
// Termination: Terminate() cancels the thread (pthread_cancel, deferred). The thread ends
// at its next cancellation point: a blocking read, recv, recvfrom, poll, Sleep, an Event or
// ThreadHandle wait, a condition-variable wait. It does not interrupt pure computation or a
// mutex acquisition. Unlike on Windows the thread's stack is unwound: C++ destructors run
// (scoped locks are released, owned memory is freed), so a thread holding a lock through a
// guard does not leave it held. Code on such a thread must therefore let the unwind pass:
//  - a `catch (...)` that does not rethrow swallows the unwind and the process aborts
//    ("exception not rethrown"); catch `abi::__forced_unwind` first and rethrow it;
//  - a cancellation point reached inside a noexcept function (destructors included) ends
//    the process through std::terminate.
// Terminate() returns once the request is made; wait on the handle before freeing anything
// the thread may still touch while it unwinds. The address and thread sanitizers of g++ 12
// cannot follow a thread cancelled inside a blocking call; tests of it skip under them.
class ThreadHandle {
public:
    ThreadHandle() = default;

    bool IsValid() const { return state_ != nullptr; }
    std::uint32_t Id() const;

    // kStillActive while the thread runs, then the value its procedure returned (or the code
    // given to Terminate). False with last error 6 on an empty handle.
    bool GetExitCode(std::uint32_t* exitCode) const;

    // kWaitObject0 once the thread has ended, kWaitTimeout after `timeoutMs`, kWaitFailed
    // (last error 6) on an empty handle.
    WaitResult Wait(std::uint32_t timeoutMs) const;

    // Ends the thread at its next cancellation point with `exitCode` (see above); on the
    // calling thread itself, at once. True also when the thread had already ended, which
    // keeps its own exit code.
    bool Terminate(std::uint32_t exitCode);

    // Drops this reference; the thread keeps running. False with last error 6 when this
    // handle holds none (never opened, or closed already).
    bool Close();

private:
    friend ThreadHandle BeginThread(ThreadProcedure, void*, std::uint32_t*);

    explicit ThreadHandle(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

    std::shared_ptr<ThreadState> state_;
};

// Holds back the termination of the calling thread while it lives: a Terminate() aimed at it
// takes effect at its first cancellation point after the hold ends. For waits that must be
// finished, above all those made from destructors, where the unwind would end the process.
// Holds nest; each restores what it found. Lives on the stack of the thread it holds.
class TerminationHold {
public:
    TerminationHold();
    ~TerminationHold();
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;

private:
    int previousState_ = 0;
};

// Starts `procedure(argument)` on a new thread. Returns the handle and stores the thread's
// id in `threadId` when given; an empty handle (and last error) when no thread could start.
// An exception escaping the procedure ends the process.
ThreadHandle BeginThread(ThreadProcedure procedure, void* argument, std::uint32_t* threadId = nullptr);

}  // namespace platform
