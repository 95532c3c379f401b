#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DownloadTask.h"
#include "logger/Singleton.h"
#include "peer/DAEventCenter.h"
#include "thread/RefPtr.h"

class TaskLog;

// The download engine's front: owns every download task, drives them with the engine timer
// (one tick a second), and routes the events of the peers to the task whose file hash the
// peer carries. Process-wide; main thread only. The tasks' logs stay listed here until their
// report has been handed over (a cancelled task's log until the process ends).
class CDownloadTaskQueue : public DAEventListener, public CSingleton<CDownloadTaskQueue> {
    friend class CSingleton<CDownloadTaskQueue>;

public:
    static CDownloadTaskQueue* Instance() { return GetInstance(); }

    // False when a task for the same final path exists (nothing is started) or when the new
    // task failed at its start (its completion callback has run).
    bool AddDownloadTask(const std::wstring& url, const std::wstring& ipListText, const std::wstring& cdnHost,
                         std::int64_t cdnMinSpeed, const std::wstring& fullPath, const std::wstring& fileHash,
                         std::int64_t fileSize, const std::string& infoJson, std::uintptr_t userData,
                         DownloadProgressCallback progress, DownloadCompletionCallback completion,
                         std::shared_ptr<const BlockList> blockList = nullptr);
    // Stops the task of `fullPath` keeping its meta file, without callback or report. `url` is
    // not used.
    bool CancelDownloadFile(const std::wstring& url, const std::wstring& fullPath);

    void OnTimer();
    void OnEvent(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info) override;

    void RemoveTask(CDownloadTask* task);
    void AddLog(const CRefPtr<TaskLog>& log);
    void RemoveLog(TaskLog* log);

    // The callbacks DAAddDownloadTask passes.
    void SetEntryCallbacks(DownloadProgressCallback progress, DownloadCompletionCallback completion)
    {
        entryProgress_ = progress;
        entryCompletion_ = completion;
    }
    // Given to every task added from now on.
    void SetDigestsCallback(DownloadDigestsCallback digests) { digests_ = digests; }
    DownloadProgressCallback EntryProgressCallback() const { return entryProgress_; }
    DownloadCompletionCallback EntryCompletionCallback() const { return entryCompletion_; }

    const std::vector<CDownloadTask*>& Tasks() const { return tasks_; }
    CDownloadTask* FindTask(const std::wstring& fullPath) const;

private:
    CDownloadTaskQueue() = default;

    std::vector<CDownloadTask*> tasks_;
    std::vector<CRefPtr<TaskLog>> logs_;
    DownloadProgressCallback entryProgress_ = nullptr;
    DownloadCompletionCallback entryCompletion_ = nullptr;
    DownloadDigestsCallback digests_ = nullptr;
};
