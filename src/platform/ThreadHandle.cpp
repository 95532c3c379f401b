/*
 * Implements thread handles on POSIX threads. BeginThread starts a detached pthread and passes it
 * a heap-held shared reference to a ThreadState; each ThreadHandle copy holds another reference to
 * that same state. The state's mutex and condition variable carry both the start handshake, where
 * the new thread publishes its id and BeginThread waits for it, and the end, where EndMarker
 * records the exit code and sets ended to wake Wait. Terminate requests cancellation under that
 * lock, and the recorded exit code then depends on whether the procedure returned or was unwound.
 */
#include "platform/ThreadHandle.h"

#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "platform/CurrentThread.h"
#include "platform/LastError.h"

namespace platform {

// Shared by the running thread and every handle. The mutex guards native, id, ended, exitCode and
// terminateExitCode; procedure and argument are set before the thread exists.
struct ThreadState {
    ThreadProcedure procedure = nullptr;
    void* argument = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    pthread_t native{};
    std::uint32_t id = 0;
    bool ended = false;
    std::uint32_t exitCode = kStillActive;
    // Becomes the exit code only when the thread unwinds without its procedure returning.
    std::uint32_t terminateExitCode = 0;
};

namespace {

using SharedState = std::shared_ptr<ThreadState>;

// Marks the thread ended when its procedure returns or when a cancellation unwinds past it,
// so waiters are released either way and the native thread is never cancelled once ended.
class EndMarker {
public:
    explicit EndMarker(ThreadState& state) : state_(state) {}
    EndMarker(const EndMarker&) = delete;
    EndMarker& operator=(const EndMarker&) = delete;

    // Runs on a normal return and on a cancellation unwind alike. For example, Terminate(7) during
    // the procedure means Returned is never called, so exitCode becomes 7.
    ~EndMarker()
    {
        std::lock_guard lock(state_.mutex);
        state_.exitCode = returned_ ? returnedCode_ : state_.terminateExitCode;
        state_.ended = true;
        state_.changed.notify_all();
    }

    void Returned(std::uint32_t exitCode)
    {
        returned_ = true;
        returnedCode_ = exitCode;
    }

private:
    ThreadState& state_;
    bool returned_ = false;
    std::uint32_t returnedCode_ = 0;
};

void* RunThread(void* startReference)
{
    // Takes over the heap copy made by BeginThread, keeps a local reference and frees the copy.
    // The local keeps the state alive even after every handle is closed.
    const SharedState state = *std::unique_ptr<SharedState>(static_cast<SharedState*>(startReference));
    // Declared after `state`, so it is destroyed first while the state still exists, and it covers
    // any unwind from here on.
    EndMarker endMarker(*state);
    {
        // Publishing the id releases BeginThread, which is blocked until id is nonzero.
        std::lock_guard lock(state->mutex);
        state->id = GetCurrentThreadId();
        state->changed.notify_all();
    }
    endMarker.Returned(state->procedure(state->argument));
    return nullptr;
}

}  // namespace

ThreadHandle BeginThread(ThreadProcedure procedure, void* argument, std::uint32_t* threadId)
{
    if (procedure == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return ThreadHandle();
    }
    auto state = std::make_shared<ThreadState>();
    state->procedure = procedure;
    state->argument = argument;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Detached, so nothing joins the thread; its end is observed only through the shared state.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Ownership passes to the thread only after creation succeeds (the release below). On failure
    // this unique_ptr frees the reference.
    auto startReference = std::make_unique<SharedState>(state);
    pthread_t native;
    const int error = pthread_create(&native, &attributes, RunThread, startReference.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // EAGAIN, the pthread out-of-resources code, maps to not-enough-memory; other codes are
        // translated as errno.
        SetLastError(error == EAGAIN ? kErrorNotEnoughMemory : ErrorFromErrno(error));
        return ThreadHandle();
    }
    startReference.release();

    // native is stored under the lock that Terminate also takes. The wait makes Id() and
    // `threadId` valid as soon as BeginThread returns.
    std::unique_lock lock(state->mutex);
    state->native = native;
    state->changed.wait(lock, [&] { return state->id != 0; });
    if (threadId != nullptr) {
        *threadId = state->id;
    }
    lock.unlock();
    return ThreadHandle(std::move(state));
}

std::uint32_t ThreadHandle::Id() const
{
    return state_ ? state_->id : 0;
}

bool ThreadHandle::GetExitCode(std::uint32_t* exitCode) const
{
    if (!state_) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    std::lock_guard lock(state_->mutex);
    *exitCode = state_->exitCode;
    return true;
}

WaitResult ThreadHandle::Wait(std::uint32_t timeoutMs) const
{
    if (!state_) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    std::unique_lock lock(state_->mutex);
    return WaitOnCondition(state_->changed, lock, timeoutMs, [this] { return state_->ended; });
}

bool ThreadHandle::Terminate(std::uint32_t exitCode)
{
    if (!state_) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    {
        // Holding the lock keeps the native thread from ending (and its id from being reused)
        // between the check and the cancellation request.
        std::lock_guard lock(state_->mutex);
        if (state_->ended) {
            return true;
        }
        state_->terminateExitCode = exitCode;
        // Deferred cancellation: the target's EndMarker later reports terminateExitCode.
        pthread_cancel(state_->native);
    }
    // On the calling thread itself, testcancel acts at once, so this call unwinds and does not
    // return.
    if (state_->id == GetCurrentThreadId()) {
        pthread_testcancel();
    }
    return true;
}

TerminationHold::TerminationHold()
{
    // Saves the previous cancel state so that holds can nest.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previousState_);
}

TerminationHold::~TerminationHold()
{
    int held = 0;
    // Restores what the constructor found; a pending cancellation then acts at the next
    // cancellation point.
    pthread_setcancelstate(previousState_, &held);
}

bool ThreadHandle::Close()
{
    if (!state_) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    // Drops only this reference; the thread and other copies keep theirs.
    state_.reset();
    return true;
}

}  // namespace platform
