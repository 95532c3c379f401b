#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ProtoValue.h"
#include "text/Utf16.h"
#include "thread/RefThreadSafeBase.h"

// The human-readable account of one download task: timestamped records of its state changes
// and of every source chosen, resolved, redirected, retried or failed, and per-source counters
// of bytes and time. It survives restarts inside the task meta file ("log" entry, SaveTo and
// LoadFrom) and, when the task completes, becomes the report handed to the download log upload.
//
// Shared by counted references (CRefPtr) between its task and the queue's list of logs: the
// task may be deleted before the report is sent. The task connects its statistics with
// SetStatisticsSource and disconnects them (DetachTask) before it goes away. Main thread only.
//
// Every record is "[<local time>] [<title>] <message>"; the Record... operations below hold the
// fixed texts, so callers pass values only. Sizes and speeds are formatted by FormatSize in
// its spaced form.
class TaskLog : public CRefThreadSafeBase<TaskLog> {
public:
    // A saved network analysis. Nothing in this program runs one; entries come back from a
    // saved record and are saved and reported unchanged.
    struct NetDiagnosis {
        std::wstring domain;
        std::wstring ping;
        std::wstring traceroute;
        std::wstring nslookup;
        std::uint32_t time = 0;  // seconds since 1970 UTC
    };

    // What the task contributes to the report when it completes.
    struct Statistics {
        std::int64_t fileSize = 0;
        std::int64_t downloadSize = 0;  // over all runs, from the just-saved meta record
        std::int64_t elapsedMs = 0;     // this run plus the time carried from earlier runs
        std::int32_t status = 0;        // 1 done, 2 failed
        bool usedCdn = false;
    };

    // How a source learned its server address.
    enum class ResolvedKind { kCdn, kRedirected, kDomain };

    TaskLog() = default;
    TaskLog(const TaskLog&) = delete;
    TaskLog& operator=(const TaskLog&) = delete;
    virtual ~TaskLog() = default;

    // The integer part of downloaded × 100 / fileSize, as the records show it.
    static int Percent(std::int64_t downloaded, std::int64_t fileSize);

    void AddRecord(const std::wstring& title, const std::wstring& message);

    // "任务状态"
    void RecordStart(const std::wstring& url);
    void RecordCompleted(std::int32_t code);
    // The data file could not be used or written (Win32 `code`); `removed`: it and the meta
    // file were deleted, as they only held space on a full disk.
    void RecordDataFileFault(std::int32_t code, bool removed);
    void RecordPause(int percent, std::int64_t downloaded, std::int64_t speed);
    // "选取源"; the two CDN switches are also logged.
    void RecordDomainSource(const std::wstring& host);
    void RecordIpSource(const std::wstring& ip);
    void RecordCdnForSlowSources(int percent, std::int64_t downloaded, std::int64_t speed, std::int64_t threshold,
                                 const std::wstring& cdnHost);
    void RecordCdnForFailedSources(int percent, std::int64_t downloaded, const std::wstring& cdnHost);
    // "源失败", "源解析", "源重定向" (logged), "源重试"; the address change is also logged.
    void RecordSourceFailed(const std::wstring& sourceName, std::int32_t et, std::int32_t ec);
    void RecordResolved(ResolvedKind kind, const std::wstring& host, const std::wstring& ip);
    void RecordAddressChanged(const std::wstring& host, const std::wstring& oldIp, const std::wstring& newIp);
    void RecordRedirect(const std::wstring& logName, const std::wstring& location);
    void RecordRetry(const std::wstring& sourceName, std::int32_t times, std::int32_t et, std::int32_t ec);
    // "源数据错误" (logged): block `index` of the block list, bytes [start, end], did not match
    // its hash; `dropped`: its one writer, the source, is dropped for the rest of the task.
    void RecordBadBlock(const std::wstring& sourceName, std::size_t index, std::int64_t start, std::int64_t end,
                        bool dropped);

    // Counters per source name (a peer's GetSourceName()); an empty name counts nothing.
    void AddSourceBytes(const std::wstring& sourceName, std::int64_t bytes);
    // A block of the source's failed its hash; the report carries the counts as "bad_blocks".
    void AddSourceBadBlock(const std::wstring& sourceName);
    const std::map<std::wstring, std::int64_t, Utf16Less>& SourceBadBlockCounts() const { return sourceBadBlocks_; }
    // Every source failure recorded in this run, in order, for a caller that explains them.
    struct SourceFailure {
        std::wstring sourceName;
        std::int32_t et;
        std::int32_t ec;
    };
    const std::vector<SourceFailure>& SourceFailures() const { return sourceFailures_; }
    // Makes sure the source has a time entry; when `firstStartTick` is not 0 adds the time
    // since it and restarts it at now.
    void AddSourceTime(const std::wstring& sourceName, std::uint32_t& firstStartTick);

    // The "log" entry of the meta record.
    void SaveTo(ProtoValue& record) const;
    void LoadFrom(const ProtoValue& record);

    // The report's own entries (the caller's info JSON, "file_name") go here before completion.
    ProtoValue& Report() { return report_; }
    void SetStatisticsSource(std::function<Statistics()> source) { statistics_ = std::move(source); }
    void DetachTask() { statistics_ = nullptr; }
    // For a task whose final file was already in place: its report is built, not sent.
    void SetNoUpload() { noUpload_ = true; }
    bool NoUpload() const { return noUpload_; }
    void SetFinished() { finished_ = true; }
    bool Finished() const { return finished_; }

    // Once finished: writes the task's statistics (once), the analysis arrays and the records
    // into the report and hands it to DownloadLog unless no upload was asked for. False, and
    // nothing done, before the task finished. The queue drops its reference afterwards.
    bool BuildAndHandOver();

    const std::vector<std::wstring>& Records() const { return records_; }
    const std::vector<NetDiagnosis>& Diagnoses() const { return diagnoses_; }

private:
    void AddLoggedRecord(const std::wstring& title, const std::wstring& message);
    void WriteStatistics(const Statistics& statistics);
    ProtoValue SpeedAnalysis() const;
    ProtoValue NetworkAnalysis() const;

    std::vector<std::wstring> records_;
    std::vector<NetDiagnosis> diagnoses_;
    std::map<std::wstring, std::int64_t, Utf16Less> sourceBytes_;
    std::map<std::wstring, std::int64_t, Utf16Less> sourceTime_;
    std::map<std::wstring, std::int64_t, Utf16Less> sourceBadBlocks_;
    std::vector<SourceFailure> sourceFailures_;
    bool noUpload_ = false;
    bool finished_ = false;
    ProtoValue report_;
    std::function<Statistics()> statistics_;
};
