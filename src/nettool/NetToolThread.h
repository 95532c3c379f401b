#pragma once

#include <deque>
#include <memory>
#include <string>

#include "logger/Singleton.h"
#include "nettool/NetToolTask.h"
#include "thread/CriticalLock.h"
#include "thread/SimpleThread.h"

// Runs network tools one after another, in the order they were asked for, on one worker
// thread that starts with the first request and ends when nothing is left to do. Requests come
// from the main thread; results go back to it as completions.
class CNetToolThread : public CSimpleThread, public CSingleton<CNetToolThread> {
public:
    // Queues a lookup of `target`'s addresses at `servers` (see CNSLookUpTask) whose
    // completion gets `context`. Refused (false, nothing queued) for a null context or a
    // target shorter than 3 characters. False after queueing means the thread did not start;
    // the next request starts it again.
    bool AddNSLookUpWithServers(void* context, const std::string& target, const std::string& servers,
                                NetToolCompletion completion);

protected:
    void Run() override;

private:
    friend class CSingleton<CNetToolThread>;
    CNetToolThread() = default;
    // A tool still running after 100 ms is terminated; queued ones are dropped.
    ~CNetToolThread() override { DestroyThread(100); }

    bool Queue(std::unique_ptr<CNetToolTask> task);
    std::unique_ptr<CNetToolTask> TakeNextTask();

    std::deque<std::unique_ptr<CNetToolTask>> tasks_;
    CCriticalLock tasksLock_;
    // Under tasksLock_: a worker will take the next task. The worker clears it in the same
    // step in which it finds the list empty, so a request either finds it set and is taken by
    // that worker, or finds it clear and starts a new one.
    bool workerActive_ = false;
};
