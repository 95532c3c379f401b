/*
 * Keeps the list of running tasks and drives them from outside: adding, cancelling, the one-second
 * timer, and routing of peer events. AddDownloadTask builds a task and refuses it when a task with
 * the same final path is already listed. Otherwise it lists the task before starting it. OnTimer
 * ticks each task and ends any task that reports no peer. OnEvent finds the task whose file hash
 * the peer carries and passes the event to it. Listed tasks are raw pointers: a cancel here
 * deletes one, and a completing task deletes itself.
 */
#include "engine/DownloadTaskQueue.h"

#include <algorithm>

#include "engine/TaskLog.h"
#include "logger/Log.h"
#include "peer/DownloadPeer.h"

bool CDownloadTaskQueue::AddDownloadTask(const std::wstring& url, const std::wstring& ipListText,
                                         const std::wstring& cdnHost, std::int64_t cdnMinSpeed,
                                         const std::wstring& fullPath, const std::wstring& fileHash,
                                         std::int64_t fileSize, const std::string& infoJson, std::uintptr_t userData,
                                         DownloadProgressCallback progress, DownloadCompletionCallback completion,
                                         std::shared_ptr<const BlockList> blockList)
{
    auto* task = new CDownloadTask(url, ipListText, cdnHost, cdnMinSpeed, fullPath, fileHash, fileSize, infoJson);
    task->SetCallbacks(userData, progress, completion);
    task->SetDigestsCallback(digests_);
    task->SetBlockList(std::move(blockList));
    // The check waits until the task exists because FinalPath is built by the task from fullPath;
    // the refused task was never started, so deleting it runs no callback.
    if (FindTask(task->FinalPath()) != nullptr) {
        delete task;
        return false;
    }
    VN_ERRO(L"添加下载任务 url:%s", url.c_str());
    tasks_.push_back(task);
    // StartTask may complete the task at once, which deletes it, so nothing here touches the task
    // afterwards.
    return task->StartTask();
}

CDownloadTask* CDownloadTaskQueue::FindTask(const std::wstring& fullPath) const
{
    const auto found = std::find_if(tasks_.begin(), tasks_.end(),
                                    [&fullPath](const CDownloadTask* task) { return task->FinalPath() == fullPath; });
    return found != tasks_.end() ? *found : nullptr;
}

bool CDownloadTaskQueue::CancelDownloadFile(const std::wstring& url, const std::wstring& fullPath)
{
    static_cast<void>(url);
    CDownloadTask* task = FindTask(fullPath);
    if (task == nullptr) {
        VN_ERRO(L"CancelDownloadFile 未找到对应task %s", fullPath.c_str());
        // A task that is not found counts as cancelled.
        return true;
    }
    task->RecordPause();
    task->StopTask();
    // The task leaves the list before it is deleted, so no later timer tick or event reaches freed
    // memory.
    RemoveTask(task);
    delete task;
    return true;
}

void CDownloadTaskQueue::OnTimer()
{
    for (std::size_t index = 0; index < tasks_.size();) {
        CDownloadTask* task = tasks_[index];
        if (task->Tick()) {
            ++index;
            continue;
        }
        VN_ERRO(L"下载任务，找不到任何源！！url:%s", task->Url().c_str());
        // OnTaskCompleted deletes the task and the list may change, so the scan restarts from the
        // front; tasks already ticked this round are ticked again.
        task->OnTaskCompleted(CDownloadTask::kCodeNoSource);
        index = 0;
    }
}

void CDownloadTaskQueue::OnEvent(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info)
{
    // Only ids from kEventBlockDone to kEventBlocksWritten reach a task; any other id is ignored.
    if (id < kEventBlockDone || id > kEventBlocksWritten) {
        return;
    }
    CDownloadPeer* peer = CDownloadPeer::FromEventInfo(info);
    if (peer == nullptr) {
        return;
    }
    // When two tasks share a file hash, the first one listed gets the event.
    const auto found = std::find_if(tasks_.begin(), tasks_.end(), [peer](const CDownloadTask* task) {
        return task->FileHash() == peer->TaskKey();
    });
    if (found == tasks_.end()) {
        VN_ERRO(L"未找到对应peer %s", peer->TaskKey().c_str());
        return;
    }
    CDownloadTask* task = *found;
    switch (id) {
    case kEventBlockDone:
        task->OnRangeCompleted(peer, a, b);
        break;
    case kEventServerIp:
        task->OnSourceResolved(peer);
        break;
    case kEventRedirect:
        task->OnSourceRedirected(peer, info.get(L"log_name").string(), info.get(L"location").string());
        break;
    case kEventAddressChanged:
        task->OnSourceAddressChanged(peer, info.get(L"old_server_ip").string(), info.get(L"server_ip").string());
        break;
    case kEventBlocksWritten:
        task->OnLeadingBlocksWritten(peer);
        break;
    case kEventRetry:
        task->OnSourceRetry(peer, static_cast<std::int32_t>(info.get(L"et").integer()),
                            static_cast<std::int32_t>(info.get(L"ec").integer()),
                            static_cast<std::int32_t>(info.get(L"times").integer()));
        break;
    default:
        break;
    }
}

void CDownloadTaskQueue::RemoveTask(CDownloadTask* task)
{
    // std::erase removes every entry equal to `task`.
    std::erase(tasks_, task);
}

void CDownloadTaskQueue::AddLog(const CRefPtr<TaskLog>& log)
{
    logs_.push_back(log);
}

void CDownloadTaskQueue::RemoveLog(TaskLog* log)
{
    const auto found =
        std::find_if(logs_.begin(), logs_.end(), [log](const CRefPtr<TaskLog>& held) { return held.Get() == log; });
    // Only the first matching entry goes.
    if (found != logs_.end()) {
        logs_.erase(found);
    }
}
