/*
 * Wraps one platform thread that runs the object's Run through a static entry point. StartThread
 * clears the stop flag before starting, so a stop left from a previous run does not end the new
 * one. DestroyThread sets the flag and waits; it terminates the thread only after the timeout.
 */
#include "thread/SimpleThread.h"

#include "core/CoreLogHook.h"
#include "platform/CurrentThread.h"

namespace {

// A terminated thread ends at its next cancellation point and unwinds; one still running after
// this long is logged before it is waited for without limit.
constexpr std::uint32_t kTerminationGraceMs = 1000;

}  // namespace

bool CSimpleThread::IsRunning() const
{
    std::uint32_t exitCode = 0;
    return thread_.GetExitCode(&exitCode) && exitCode == platform::kStillActive;
}

bool CSimpleThread::StartThread()
{
    // A running thread is kept, and its stop flag is left as it is.
    if (IsRunning()) {
        return true;
    }
    stopRequested_.store(false);
    thread_ = platform::BeginThread(&CSimpleThread::ThreadEntry, this);
    return thread_.IsValid();
}

bool CSimpleThread::DestroyThread(std::uint32_t timeoutMs)
{
    const platform::TerminationHold hold;
    if (!thread_.IsValid()) {
        return true;
    }
    if (!IsRunning()) {
        thread_.Close();
        return true;
    }
    stopRequested_.store(true);
    // A thread destroying itself skips the wait, since waiting on itself could never finish.
    if (thread_.Id() != platform::GetCurrentThreadId() && thread_.Wait(timeoutMs) == platform::kWaitTimeout) {
        VN_CORE_ERRO(L"CSimpleThread::DestroyThread线程结束超时 tid:%d ", static_cast<int>(thread_.Id()));
        thread_.Terminate(0);
        WaitForTerminatedThread();
    }
    thread_.Close();
    return true;
}

void CSimpleThread::WaitForTerminatedThread() const
{
    // Returns unless the wait timed out, so a failed wait also returns at once.
    if (thread_.Wait(kTerminationGraceMs) != platform::kWaitTimeout) {
        return;
    }
    VN_CORE_ERRO(L"CSimpleThread::DestroyThread terminated thread still running, waiting for it tid:%d ",
                 static_cast<int>(thread_.Id()));
    thread_.Wait(platform::kInfinite);
}

// A static trampoline: the thread's start argument is the object, whose Run does the work. The
// exit code is always 0.
std::uint32_t CSimpleThread::ThreadEntry(void* self)
{
    static_cast<CSimpleThread*>(self)->Run();
    return 0;
}
