#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ProtoValue.h"
#include "engine/BlockListVerifier.h"
#include "engine/RangeList.h"
#include "engine/TaskLog.h"
#include "engine/TaskMetaFile.h"
#include "peer/ArrivalDigests.h"
#include "peer/DownloadBlock.h"
#include "platform/File.h"
#include "thread/RefPtr.h"

class CDownloadPeer;
class CHttpDownloadPeer;

// Called on the main thread with the userData given to the task.
using DownloadProgressCallback = void (*)(std::uintptr_t userData, std::int64_t total, std::int64_t downloaded,
                                          std::uint32_t speed);
using DownloadCompletionCallback = void (*)(std::uintptr_t userData, std::int32_t et, std::int32_t ec);
// The MD5 and SHA-256 of the finished file, computed while it downloaded; called just before
// the completion callback of a download that ended well.
using DownloadDigestsCallback = void (*)(std::uintptr_t userData, const FileDigests& digests);

// Downloads one file of known size from several sources at once. The file is cut into blocks;
// each peer works on one run of consecutive blocks at a time (one block, or as many as a fast
// source fetches in about kRunMs, as one request) and writes it straight into the data file
// ("<final path>.tvdt") at its offset. The task keeps the gap list (the ranges not yet
// downloaded), hands the lowest free run to the next idle peer, completes each block of a run
// as its bytes are written (gap list, block list check, meta file), reports progress once a
// second, and at the end moves the data file to
// the final path and calls the completion callback. Which sources it uses and when the CDN
// source joins is the source policy (DownloadTaskSources.cpp).
//
// The task holds the data file open and exclusively locked from start to end (after the move,
// under its final name), so a second task on the same file, in this process or another, fails
// at once instead of writing into it. A data or meta file that is a symbolic link is refused.
//
// Created, started, ticked, cancelled and deleted by the task queue, on the main thread. A
// task deletes itself in OnTaskCompleted: whoever calls StartTask, OnRangeCompleted or
// OnTaskCompleted returns right after, touching nothing of the task.
class CDownloadTask {
public:
    static constexpr std::int64_t kHttpBlockBytes = 1310720;
    static constexpr std::int64_t kOtherBlockBytes = 262144;
    // The smallest block an HTTP peer is given while there is more to cut.
    static constexpr std::int64_t kMinHttpBlockBytes = 65536;
    // About how long an HTTP peer's run lasts at its block rate: long enough that the wait for
    // the next request is a small part of it, short enough that a source that turns slow holds
    // little. A run never exceeds kMaxRunBlocks blocks.
    static constexpr std::int64_t kRunMs = 1000;
    static constexpr std::int64_t kMaxRunBlocks = 16;
    static constexpr std::int32_t kMaxPeers = 3;
    static constexpr std::uint32_t kNoPeerTimeoutMs = 10000;
    static constexpr std::uint32_t kSlowSourcesMs = 20000;
    // Larger files are refused before a data file of their size is made.
    static constexpr std::int64_t kMaxFileSize = 64LL << 30;
    // Completion types: failed with one of the codes below, and the data file could not be used
    // or written: a system error, the Win32 error as code (112 disk full, 5 access denied, 1921
    // a symbolic link refused, 33 another task or process holds the file), the same type as
    // every system failure of the transport.
    static constexpr std::int32_t kTypeFailed = 3;
    static constexpr std::int32_t kTypeDataFile = 1;
    // Completion codes (type 3).
    static constexpr std::int32_t kCodeCreateFailed = 6;
    static constexpr std::int32_t kCodeNoSource = 809;
    // The size given is not positive or above kMaxFileSize.
    static constexpr std::int32_t kCodeInvalidSize = 810;
    // A source's failure code (its "源失败" record) when a block it wrote failed its hash.
    static constexpr std::int32_t kCodeBadBlock = 811;

    CDownloadTask(const std::wstring& url, const std::wstring& ipListText, const std::wstring& cdnHost,
                  std::int64_t cdnMinSpeed, const std::wstring& fullPath, const std::wstring& fileHash,
                  std::int64_t fileSize, const std::string& infoJson);
    CDownloadTask(const CDownloadTask&) = delete;
    CDownloadTask& operator=(const CDownloadTask&) = delete;
    virtual ~CDownloadTask();

    void SetCallbacks(std::uintptr_t userData, DownloadProgressCallback progress, DownloadCompletionCallback completion)
    {
        userData_ = userData;
        progressCallback_ = progress;
        completionCallback_ = completion;
    }
    // With a digests callback the task hashes the file as it arrives (ArrivalDigests).
    void SetDigestsCallback(DownloadDigestsCallback digests) { digestsCallback_ = digests; }

    // Before StartTask: every block of the list is checked once written, and a source that
    // wrote a wrong block is dropped (DownloadTaskBlocks.cpp).
    void SetBlockList(std::shared_ptr<const BlockList> list);
    bool StartTask();
    bool StopTask();
    // False when the task has had no peer for more than kNoPeerTimeoutMs.
    bool Tick();
    void OnRangeCompleted(CDownloadPeer* peer, std::int32_t et, std::int32_t ec);
    // The leading blocks of `peer`'s run are written: they complete while the request goes on.
    void OnLeadingBlocksWritten(CDownloadPeer* peer);
    // Type 3 for a failure code, 0 (or the error of the final move) for success.
    void OnTaskCompleted(std::int32_t ec);
    void RecordPause();

    // Event records (the queue routes peer events here).
    void OnSourceResolved(CDownloadPeer* peer);
    void OnSourceRedirected(CDownloadPeer* peer, const std::wstring& logName, const std::wstring& location);
    void OnSourceAddressChanged(CDownloadPeer* peer, const std::wstring& oldIp, const std::wstring& newIp);
    void OnSourceRetry(CDownloadPeer* peer, std::int32_t et, std::int32_t ec, std::int32_t times);

    bool DownloadNextEmptyBlock();
    bool AddPeer(CDownloadPeer* peer);
    // The lowest free run of at most `mostBytes`.
    bool NextEmptyBlock(DownloadBlock& block, std::int64_t mostBytes) const;
    // How much `peer`'s next run should take: a full block before its first one completes,
    // then whole blocks for about kRunMs at its block rate, and near the end half of its share
    // of what is left by block rate, so that every source finishes at about the same time.
    std::int64_t BlockBytesFor(const CDownloadPeer* peer) const;
    bool RemoveRequestBlock(std::int64_t start, std::int64_t end);
    std::int64_t GetDownloadedSize() const;
    // The gap list minus the running blocks: whole blocks, or only what they have written.
    RangeList GetFreeRanges(bool wholeBlocks) const;
    std::wstring DumpBlocks() const;

    // The task's part of the report, taken when the report is built.
    TaskLog::Statistics ReportStatistics() const;
    std::int64_t GetMetaDownloadedSize() const { return meta_.DownloadedSize(); }

    const std::wstring& Url() const { return url_; }
    const std::wstring& FileHash() const { return fileHash_; }
    std::wstring FinalPath() const { return directory_ + L"\\" + fileName_; }
    std::wstring DataPath() const { return FinalPath() + L".tvdt"; }
    std::wstring MetaPath() const { return DataPath() + CTaskMetaFile::kMetaSuffix; }
    std::int64_t FileSize() const { return fileSize_; }
    const std::vector<std::wstring>& IpList() const { return ipList_; }
    const std::wstring& CdnHost() const { return cdnHost_; }
    std::int64_t CdnMinSpeed() const { return cdnMinSpeed_; }
    const RangeList& GapList() const { return gapList_; }
    const std::vector<std::unique_ptr<CDownloadPeer>>& Peers() const { return peers_; }
    bool IsRunning() const { return running_; }
    bool UsedCdn() const { return usedCdn_; }
    const CRefPtr<TaskLog>& Log() const { return log_; }
    // The summed average speed of the HTTP peers, bytes per second.
    std::int64_t HttpSpeed() const;

private:
    void CleanUp();
    // Opens (creating it when missing) and locks the data file; false with the last error set.
    bool ClaimDataFile();
    bool CreateEmptyFile();
    // A complete file already at the final path, not a link to one.
    bool FinalFileComplete() const;
    // Ends the task with type 4: the data file cannot be used or written. On a full disk the
    // data and meta files only hold space and go.
    void EndWithDataFileFault(std::int32_t code);
    void Finish(std::int32_t et, std::int32_t ec);
    bool LoadTaskMeta();
    void SaveTaskMeta();
    void DeleteTaskMeta();
    // Starts hashing `path`, whose bytes outside the gap list are final already.
    void StartDigests(const std::wstring& path);
    // The digests of the finished file, when they were asked for and could be computed.
    std::optional<FileDigests> FinishDigests();
    void DropPeer(CDownloadPeer* peer);
    // An HTTP peer's working time since its last account goes to the task log.
    void AddSourceTime(CDownloadPeer* peer);
    // [start, end], written by `peer`, leaves the gap list and is checked against the block
    // list; true when that dropped a source (perhaps `peer`).
    bool TakeWrittenRange(CDownloadPeer* peer, std::int64_t start, std::int64_t end);
    std::vector<std::unique_ptr<CDownloadPeer>>::iterator FindPeer(const CDownloadPeer* peer);
    std::wstring PeerLabel(const CDownloadPeer* peer) const;
    std::int32_t Percent(std::int64_t downloaded) const;
    // Moves the data file into place and removes the meta file; returns the completion's `et`.
    std::int32_t PlaceFinishedFile();

    // Source policy (DownloadTaskSources.cpp).
    std::unique_ptr<CHttpDownloadPeer> CreateSource(const std::wstring& url, bool pinned) const;
    void AddInitialSources();
    void AddCdnSource();
    void CheckSlowSources(std::int64_t downloaded);
    void OnSourceFailed(CDownloadPeer* peer, std::int32_t et, std::int32_t ec);

    // Block checks (DownloadTaskBlocks.cpp). `source` wrote [start, end], just out of the gap
    // list: a list block it completed that fails goes back to the gap list, and its one writer
    // is dropped. May drop the peer that wrote the range; true when it dropped a source.
    bool CheckWrittenBlocks(const std::wstring& source, std::int64_t start, std::int64_t end);
    // On resume: written blocks that fail go back to the gap list.
    void CheckResumedBlocks();
    void DropSourceForBadBlock(const std::wstring& source);

    CRefPtr<TaskLog> log_;
    std::uintptr_t userData_ = 0;
    DownloadProgressCallback progressCallback_ = nullptr;
    DownloadCompletionCallback completionCallback_ = nullptr;
    DownloadDigestsCallback digestsCallback_ = nullptr;
    // Shared with the sinks of the running requests.
    std::shared_ptr<ArrivalDigests> digests_;
    RangeList gapList_;
    std::vector<std::unique_ptr<DownloadBlock>> requestBlocks_;
    std::vector<std::unique_ptr<CDownloadPeer>> peers_;
    std::wstring url_;
    std::vector<std::wstring> ipList_;
    std::int32_t maxPeers_ = kMaxPeers;
    std::wstring fileHash_;
    std::wstring directory_;
    std::wstring fileName_;
    std::wstring cdnHost_;
    std::int64_t cdnMinSpeed_;
    std::uint32_t lastFastTick_ = 0;
    bool cdnSwitched_ = false;
    bool usedCdn_ = false;
    std::int64_t carriedTime_ = 0;
    std::uint32_t startTick_;
    std::int64_t fileSize_;
    std::uint32_t noPeerSince_ = 0;
    bool running_ = false;
    std::int64_t p2pBytes_ = 0;
    std::int32_t resultStatus_ = 0;
    CTaskMetaFile meta_;
    std::unique_ptr<BlockListVerifier> blockVerifier_;
    std::string infoJson_;
    // The final file was found complete: it stays, and a stale data file is removed, not moved.
    bool keepFinalFile_ = false;
    // Open and locked while the task runs.
    platform::File dataFile_;
    // The task made the data file: nothing in it or in an old meta file is worth resuming.
    bool createdDataFile_ = false;
};
