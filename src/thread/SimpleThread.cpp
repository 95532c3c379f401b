#include "thread/SimpleThread.h"

#include "core/CoreLogHook.h"
#include "platform/CurrentThread.h"

namespace {

// A terminated thread ends at its next cancellation point and unwinds; this long is waited
// for that before its owner is let go. A thread in pure computation may outlast it.
constexpr std::uint32_t kTerminationGraceMs = 1000;

}  // namespace

bool CSimpleThread::IsRunning() const
{
    std::uint32_t exitCode = 0;
    return thread_.GetExitCode(&exitCode) && exitCode == platform::kStillActive;
}

bool CSimpleThread::StartThread()
{
    if (IsRunning()) {
        return true;
    }
    stopRequested_.store(false);
    thread_ = platform::BeginThread(&CSimpleThread::ThreadEntry, this);
    return thread_.IsValid();
}

bool CSimpleThread::DestroyThread(std::uint32_t timeoutMs)
{
    if (!thread_.IsValid()) {
        return true;
    }
    if (!IsRunning()) {
        thread_.Close();
        return true;
    }
    stopRequested_.store(true);
    if (thread_.Id() != platform::GetCurrentThreadId() && thread_.Wait(timeoutMs) == platform::kWaitTimeout) {
        VN_CORE_ERRO(L"CSimpleThread::DestroyThread线程结束超时 tid:%d ", static_cast<int>(thread_.Id()));
        thread_.Terminate(0);
        thread_.Wait(kTerminationGraceMs);
    }
    thread_.Close();
    return true;
}

std::uint32_t CSimpleThread::ThreadEntry(void* self)
{
    static_cast<CSimpleThread*>(self)->Run();
    return 0;
}
