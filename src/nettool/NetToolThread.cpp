/*
 * Feeds network tool tasks to one worker thread through a locked queue. Queue appends a task and
 * starts a worker only when none is active. The worker's Run takes tasks one at a time until the
 * queue is empty or a stop is requested, clearing workerActive_ in the same locked step.
 */
#include "nettool/NetToolThread.h"

#include "nettool/NSLookUpTask.h"
#include "platform/Wait.h"
#include "thread/CriticalLockGuard.h"
#include "util/DeploymentData.h"

namespace {

constexpr std::size_t kMinTargetLength = 3;

}  // namespace

bool CNetToolThread::AddNSLookUpWithServers(void* context, const std::string& target, const std::string& servers,
                                            NetToolCompletion completion)
{
    if (context == nullptr || target.size() < kMinTargetLength) {
        return false;
    }
    // The name server settings are read now, on the requesting thread, not when the task runs.
    return Queue(std::make_unique<CNSLookUpTask>(target, servers, DeploymentData::Current().NameServers(),
                                                 completion, context));
}

bool CNetToolThread::Queue(std::unique_ptr<CNetToolTask> task)
{
    {
        CCriticalLockGuard guard(&tasksLock_);
        tasks_.push_back(std::move(task));
        if (workerActive_) {
            return true;
        }
        workerActive_ = true;
    }
    // A worker that has just given up may not have returned yet; it will not look at the list
    // again, so wait for it to end before starting its successor.
    DestroyThread(platform::kInfinite);
    if (StartThread()) {
        return true;
    }
    // Clears the flag so the next request tries to start a worker instead of counting on one that
    // never ran.
    CCriticalLockGuard guard(&tasksLock_);
    workerActive_ = false;
    return false;
}

std::unique_ptr<CNetToolTask> CNetToolThread::TakeNextTask()
{
    CCriticalLockGuard guard(&tasksLock_);
    if (tasks_.empty() || StopRequested()) {
        workerActive_ = false;
        return nullptr;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

void CNetToolThread::Run()
{
    const CNetToolTask::StopCheck stopRequested = [this] { return StopRequested(); };
    while (auto task = TakeNextTask()) {
        task->Run(stopRequested);
    }
}
