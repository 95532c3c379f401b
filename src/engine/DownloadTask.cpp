/*
 * Runs one file download. It claims and locks a data file, resumes its gap list from the task meta
 * file or starts with the whole file missing, and hands pieces of the gaps to its peers until no
 * gap is left. Finished ranges come back through OnRangeCompleted and OnLeadingBlocksWritten.
 * These take the ranges out of gapList_, count them per source, check them with the block verifier
 * when one is set, and save the meta file. Every end goes through Finish, which builds the log,
 * hashes, places the file, calls the callbacks and deletes the task.
 */
#include "engine/DownloadTask.h"

#include <algorithm>
#include <limits>

#include "engine/DownloadTaskQueue.h"
#include "engine/TaskLog.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "peer/DownloadPeer.h"
#include "peer/HttpDownloadPeer.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TickCount.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "util/CommonUtils.h"
#include "util/FileUtils.h"
#include "util/ProtoValueJsonConvertor.h"

namespace {

// Attempts given to MoveFileRetry when the finished data file is renamed to its final name.
constexpr std::uint32_t kMoveRetries = 10;
// Checked against the last error after a failed move: a data file already gone counts as placed.
constexpr std::int32_t kFileNotFound = 2;
// Each claim may find the file moved away by the task that held it until then.
constexpr std::uint32_t kClaimAttempts = 3;

// Failures to claim or size the data file that have a reason of their own (type 4); any other
// one is a failed creation (3, 6).
bool IsDataFileFault(platform::ErrorCode code)
{
    return code == platform::kErrorDiskFull || code == platform::kErrorAccessDenied ||
           code == platform::kErrorCantResolveFilename || code == platform::kErrorLockViolation;
}

bool IsHttpPeer(const CDownloadPeer* peer)
{
    // Decides the sizing and accounting: HTTP peers get rate-sized runs and per-source byte
    // counts, other peers get kOtherBlockBytes pieces and add to p2pBytes_.
    return dynamic_cast<const CHttpDownloadPeer*>(peer) != nullptr;
}

}  // namespace

CDownloadTask::CDownloadTask(const std::wstring& url, const std::wstring& ipListText, const std::wstring& cdnHost,
                             std::int64_t cdnMinSpeed, const std::wstring& fullPath, const std::wstring& fileHash,
                             std::int64_t fileSize, const std::string& infoJson)
    : url_(url),
      fileHash_(fileHash),
      directory_(FileUtils::ParentDir(fullPath)),
      fileName_(FileUtils::LastComponent(fullPath)),
      cdnHost_(cdnHost),
      cdnMinSpeed_(cdnMinSpeed),
      startTick_(platform::GetTickCount()),
      fileSize_(fileSize),
      infoJson_(infoJson)
{
    if (!ipListText.empty()) {
        // Split on semicolons and sorted, so the stored order does not depend on the order in the
        // text.
        ipList_ = Split(ipListText, L";");
        std::sort(ipList_.begin(), ipList_.end());
    }
    log_ = new TaskLog();
    // The statistics source captures this, which is why the destructor detaches the task from the
    // log before the task goes.
    log_->SetStatisticsSource([this] { return ReportStatistics(); });
    if (!infoJson_.empty()) {
        // Fields from infoJson seed the report; file_name is set afterwards, so it always replaces
        // a file_name from the JSON.
        JsonToProtoValue(Utf8ToWide(infoJson_), log_->Report());
    }
    log_->Report()[L"file_name"] = fileName_;
    CDownloadTaskQueue::Instance()->AddLog(log_);
    VN_INFO(L"CDownloadTask::CDownloadTask full_name:%s", fullPath.c_str());
}

CDownloadTask::~CDownloadTask()
{
    // Hashing stops before the peers are stopped and the lists cleared.
    if (digests_) {
        digests_->Stop();
    }
    CleanUp();
    log_->DetachTask();
}

void CDownloadTask::CleanUp()
{
    // Each peer stops its request before clear() destroys the peer objects.
    for (auto& peer : peers_) {
        peer->StopBlock();
    }
    peers_.clear();
    gapList_.Clear();
    requestBlocks_.clear();
}

bool CDownloadTask::StartTask()
{
    if (running_) {
        VN_ERRO(L"StartTask error 状态错误 %s", FinalPath().c_str());
        return false;
    }
    // A size of zero, a negative size or one above kMaxFileSize ends the task before any file is
    // touched; OnTaskCompleted deletes the task, so each such call is followed straight away by a
    // return.
    if (fileSize_ <= 0 || fileSize_ > kMaxFileSize) {
        VN_ERRO(L"下载任务大小无效 %s %lld", FinalPath().c_str(), fileSize_);
        OnTaskCompleted(kCodeInvalidSize);
        return false;
    }
    // A meta path that is a symbolic link is refused before anything is opened, and the task ends
    // as a data-file fault.
    if (platform::IsSymbolicLink(MetaPath())) {
        VN_ERRO(L"meta file is a symbolic link, refused %s", MetaPath().c_str());
        EndWithDataFileFault(static_cast<std::int32_t>(platform::kErrorCantResolveFilename));
        return false;
    }
    // ClaimDataFile leaves its reason in the last error. A code listed by IsDataFileFault ends the
    // task as a data-file fault with that code; any other code ends it with kCodeCreateFailed.
    if (!ClaimDataFile()) {
        const platform::ErrorCode code = platform::GetLastError();
        VN_ERRO(L"[CreateEmptyFile]打开错误 %d:%d %s", 1, static_cast<std::int32_t>(code), DataPath().c_str());
        if (IsDataFileFault(code)) {
            EndWithDataFileFault(static_cast<std::int32_t>(code));
        } else {
            OnTaskCompleted(kCodeCreateFailed);
        }
        return false;
    }
    running_ = true;
    startTick_ = platform::GetTickCount();
    lastFastTick_ = startTick_;
    // CleanUp empties the gap list, so LoadTaskMeta starts from nothing.
    CleanUp();
    // False also covers a data file this run has just created; in that case the final file is
    // checked and a fresh gap list is built below.
    const bool resumable = LoadTaskMeta();
    log_->RecordStart(url_);
    if (!resumable) {
        // With no usable record, a final file of exactly fileSize_ bytes is taken as finished;
        // keepFinalFile_ makes PlaceFinishedFile delete the old data file instead of moving it
        // over the final file.
        if (FinalFileComplete()) {
            log_->SetNoUpload();
            VN_ERRO(L"最终文件大小等于预期大小，认为已经完成 %s %lld", FinalPath().c_str(), fileSize_);
            keepFinalFile_ = true;
            StartDigests(FinalPath());
            OnTaskCompleted(0);
            return true;
        }
        // The claimed file is sized first, and then the whole file becomes one gap: a 1000-byte
        // file gives the gap 0-999.
        if (!CreateEmptyFile()) {
            const platform::ErrorCode code = platform::GetLastError();
            VN_ERRO(L"创建空文件失败 %s %lld", DataPath().c_str(), fileSize_);
            if (IsDataFileFault(code)) {
                EndWithDataFileFault(static_cast<std::int32_t>(code));
            } else {
                OnTaskCompleted(kCodeCreateFailed);
            }
            return false;
        }
        gapList_.Clear();
        gapList_.AddRange(0, fileSize_ - 1);
    } else if (blockVerifier_) {
        // Blocks that a resumed record claims are checked again; any that fail go back into the
        // gap list.
        CheckResumedBlocks();
    }
    // Digests start once the gap list is final, so every byte outside the gaps is fed to them as
    // already written.
    StartDigests(DataPath());
    // A resumed record with no gaps left completes without adding any source.
    if (gapList_.IsClearUpTo(fileSize_ - 1)) {
        VN_INFO(L"任务完成，无需开始下载 %s", FinalPath().c_str());
        OnTaskCompleted(0);
        return true;
    }
    AddInitialSources();
    return true;
}

bool CDownloadTask::ClaimDataFile()
{
    // CreateNew reports whether this run made the file, and createdDataFile_ then stops
    // LoadTaskMeta from trusting an older record.
    const platform::FileOpenMode create{platform::FileAccess::ReadWrite, platform::FileShare::ReadWrite,
                                        platform::FileCreation::CreateNew};
    const platform::FileOpenMode existing{platform::FileAccess::ReadWrite, platform::FileShare::ReadWrite,
                                          platform::FileCreation::OpenExisting};
    // Each attempt opens, locks and then checks that the path still names the locked file, because
    // another task may rename or remove it between these steps.
    for (std::uint32_t attempt = 0; attempt < kClaimAttempts; ++attempt) {
        createdDataFile_ = dataFile_.Open(DataPath(), create);
        if (!createdDataFile_) {
            const platform::ErrorCode error = platform::GetLastError();
            if (error != platform::kErrorFileExists && error != platform::kErrorAlreadyExists) {
                return false;
            }
            if (!dataFile_.Open(DataPath(), existing)) {
                // The file disappeared between the two opens, so the claim starts over.
                if (platform::GetLastError() == platform::kErrorFileNotFound) {
                    continue;
                }
                return false;
            }
        }
        if (!dataFile_.LockExclusive()) {
            // The error is saved across Close, so the caller still sees why locking failed.
            const platform::ErrorCode error = platform::GetLastError();
            dataFile_.Close();
            platform::SetLastError(error);
            return false;
        }
        // If the path now names a different file, the lock is held on a file that has been moved
        // away; that file is closed and the claim tried again.
        if (dataFile_.IsNamedBy(DataPath())) {
            return true;
        }
        dataFile_.Close();
    }
    // Losing the race on every attempt ends as a lock violation, which IsDataFileFault treats as a
    // data-file fault.
    platform::SetLastError(platform::kErrorLockViolation);
    return false;
}

bool CDownloadTask::CreateEmptyFile()
{
    std::uint64_t position = 0;
    // Seeking to fileSize_ and setting the end of file there sizes the file without writing its
    // bytes.
    if (!dataFile_.Seek(fileSize_, platform::SeekOrigin::Begin, position) || !dataFile_.SetEndOfFile()) {
        VN_ERRO(L"CDownloadTask::SetLength %s %lld %d:%d", DataPath().c_str(), fileSize_, 1,
                static_cast<std::int32_t>(platform::GetLastError()));
        return false;
    }
    return true;
}

bool CDownloadTask::FinalFileComplete() const
{
    // A symbolic link at the final path never counts as a complete file.
    return !platform::IsSymbolicLink(FinalPath()) && FileUtils::FileSize(FinalPath()) == fileSize_;
}

bool CDownloadTask::StopTask()
{
    if (!running_) {
        VN_ERRO(L"StopTask error 状态错误 %s", FinalPath().c_str());
        return false;
    }
    running_ = false;
    // The requests stop before the record is saved, so that it counts every byte they wrote.
    for (const auto& peer : peers_) {
        // Source time is recorded before each stop, while the peer still holds its first start
        // tick.
        AddSourceTime(peer.get());
        peer->StopBlock();
    }
    SaveTaskMeta();
    CleanUp();
    return true;
}

bool CDownloadTask::Tick()
{
    // Ticks are unsigned, so differences such as now - noPeerSince_ stay correct when the counter
    // wraps.
    const std::uint32_t now = platform::GetTickCount();
    // noPeerSince_ holds the tick at which the peer list was first seen empty, and zero while
    // peers exist; Tick returns false once the list has been empty for longer than
    // kNoPeerTimeoutMs.
    if (peers_.empty() && noPeerSince_ == 0) {
        noPeerSince_ = now;
    } else if (!peers_.empty()) {
        noPeerSince_ = 0;
    }
    if (noPeerSince_ != 0 && now - noPeerSince_ > kNoPeerTimeoutMs) {
        return false;
    }
    const std::int64_t downloaded = GetDownloadedSize();
    std::uint32_t speed = 0;
    for (const auto& peer : peers_) {
        // Every peer is sampled each tick, and the sum is the speed passed to the progress
        // callback.
        speed += peer->Sample();
    }
    CheckSlowSources(downloaded);
    const bool anyIdle =
        std::any_of(peers_.begin(), peers_.end(), [](const auto& peer) { return !peer->IsBusy(); });
    // At most one idle peer receives a block per tick; DownloadNextEmptyBlock serves only the
    // first idle peer it finds.
    if (downloaded < fileSize_ && anyIdle) {
        VN_INFO(L"%s 任务未完成，但还有空闲peer，开始调度下载", url_.c_str());
        DownloadNextEmptyBlock();
    }
    VN_INFO(L"%s 任务下载 speed:%d completed:%lld/%lld peer_count:%d", url_.c_str(), static_cast<std::int32_t>(speed),
            downloaded, fileSize_, static_cast<std::int32_t>(peers_.size()));
    if (progressCallback_ != nullptr) {
        progressCallback_(userData_, fileSize_, downloaded, speed);
    }
    return true;
}

RangeList CDownloadTask::GetFreeRanges(bool wholeBlocks) const
{
    // wholeBlocks removes every handed-out block, for choosing new work; otherwise only the
    // completed part of each block is removed, for counting progress. For gap 0-999 and block
    // 0-499 with 100 completed, the first gives 500-999 and the second 100-999.
    RangeList free = gapList_;
    for (const auto& block : requestBlocks_) {
        if (wholeBlocks) {
            free.RemoveRange(block->start, block->end);
        } else if (block->completed > 0) {
            free.RemoveRange(block->start, block->start + block->completed - 1);
        }
    }
    return free;
}

std::int64_t CDownloadTask::GetDownloadedSize() const
{
    // A clear gap list returns without the copy that GetFreeRanges makes.
    if (gapList_.IsClearUpTo(fileSize_ - 1)) {
        return fileSize_;
    }
    // Downloaded bytes are the size less the bytes still free: 1000 bytes with 100-999 free gives
    // 100.
    return fileSize_ - GetFreeRanges(false).CountUpTo(fileSize_ - 1);
}

bool CDownloadTask::NextEmptyBlock(DownloadBlock& block, std::int64_t mostBytes) const
{
    const RangeList free = GetFreeRanges(true);
    if (free.Empty()) {
        return false;
    }
    const ByteRange& first = free.Ranges().front();
    block.start = first.start;
    // The new block is the front of the first free range, capped at mostBytes: free 0-999 with
    // mostBytes 256 gives 0-255.
    block.end = first.Length() > mostBytes ? first.start + mostBytes - 1 : first.end;
    return true;
}

std::int64_t CDownloadTask::BlockBytesFor(const CDownloadPeer* peer) const
{
    std::uint64_t ratesSum = 0;
    for (const auto& listed : peers_) {
        ratesSum += listed->BlockRate();
    }
    // Until this peer has a rate, or while all rates are zero, the peer gets one plain HTTP block.
    if (peer->BlockRate() == 0 || ratesSum == 0) {
        return kHttpBlockBytes;
    }
    // runBlocks is what this peer fetches in kRunMs at its rate, counted in whole HTTP blocks and
    // clamped between 1 and kMaxRunBlocks.
    const std::int64_t runBlocks =
        std::clamp<std::int64_t>(peer->BlockRate() * kRunMs / 1000 / kHttpBlockBytes, 1, kMaxRunBlocks);
    // What the sources still have to fetch, and so about how long they need together.
    std::int64_t left = GetFreeRanges(true).CountUpTo(fileSize_ - 1);
    for (const auto& block : requestBlocks_) {
        left += block->Length() - static_cast<std::int64_t>(block->completed);
    }
    // Half of its share: the runs end in ever smaller pieces that finish together, so that when
    // the last byte comes little has been written ahead of the lowest running run (the digests
    // reach those bytes only once it ends).
    const double share = static_cast<double>(left) * peer->BlockRate() / static_cast<double>(ratesSum) / 2;
    // For 100 MB left and a peer holding a quarter of the summed rates, share is 12.5 MB, then
    // clamped between kMinHttpBlockBytes and runBlocks whole blocks.
    return std::clamp(static_cast<std::int64_t>(share), kMinHttpBlockBytes, runBlocks * kHttpBlockBytes);
}

std::wstring CDownloadTask::PeerLabel(const CDownloadPeer* peer) const
{
    const auto* http = dynamic_cast<const CHttpDownloadPeer*>(peer);
    // Only HTTP peers get a label; other peers log an empty one.
    return http != nullptr ? FormatW(L"p2p:0 url:%s", http->GetUrl().c_str()) : std::wstring();
}

bool CDownloadTask::DownloadNextEmptyBlock()
{
    const auto idle = std::find_if(peers_.begin(), peers_.end(), [](const auto& peer) { return !peer->IsBusy(); });
    if (idle == peers_.end()) {
        VN_INFO(L"DownloadNextEmptyBlock 目前没有空闲的源");
        return false;
    }
    CDownloadPeer* peer = idle->get();
    const std::wstring label = PeerLabel(peer);
    auto block = std::make_unique<DownloadBlock>();
    const bool http = IsHttpPeer(peer);
    // HTTP peers get a size from their rate, and other peers get kOtherBlockBytes.
    if (!NextEmptyBlock(*block, http ? BlockBytesFor(peer) : kOtherBlockBytes)) {
        VN_INFO(L"DownloadNextEmptyBlock %s 选取空白文件块失败  %s", peer->FullName().c_str(), DumpBlocks().c_str());
        return false;
    }
    // blockBytes is the step at which OnLeadingBlocksWritten cuts off written bytes; non-HTTP
    // blocks get zero.
    block->blockBytes = http ? kHttpBlockBytes : 0;
    // handedOutStart and handedOutTick keep the first offset and time while start moves forward,
    // so the rate measured at completion covers the whole run.
    block->handedOutStart = block->start;
    block->handedOutTick = platform::GetTickCount();
    const std::int64_t start = block->start;
    const std::int64_t end = block->end;
    // On failure the unique_ptr frees the block at the return; requestBlocks_ owns it only after a
    // successful start.
    if (!peer->StartBlock(block.get())) {
        VN_INFO(L"%s DownloadNextEmptyBlock 失败 %s DownloadNextEmptyBlock %lld-%lld peer_count:%d", label.c_str(),
                peer->FullName().c_str(), start, end, static_cast<std::int32_t>(peers_.size()));
        peer->ClearBlock();
        // A peer that is still busy after its block is cleared is dropped rather than kept.
        if (peer->IsBusy()) {
            DropPeer(peer);
        }
        return false;
    }
    VN_INFO(L"%s 选取空白文件块成功 %s DownloadNextEmptyBlock %lld-%lld peer_count:%d", label.c_str(),
            peer->FullName().c_str(), start, end, static_cast<std::int32_t>(peers_.size()));
    requestBlocks_.push_back(std::move(block));
    return true;
}

bool CDownloadTask::AddPeer(CDownloadPeer* peer)
{
    // The task takes ownership of a new peer; a peer already in the list is not added twice, but
    // it is still offered a block.
    if (FindPeer(peer) == peers_.end()) {
        peers_.emplace_back(peer);
    }
    DownloadNextEmptyBlock();
    return true;
}

std::vector<std::unique_ptr<CDownloadPeer>>::iterator CDownloadTask::FindPeer(const CDownloadPeer* peer)
{
    return std::find_if(peers_.begin(), peers_.end(), [peer](const auto& held) { return held.get() == peer; });
}

void CDownloadTask::DropPeer(CDownloadPeer* peer)
{
    const auto found = FindPeer(peer);
    if (found == peers_.end()) {
        return;
    }
    // Out of the list before it goes, so nothing it triggers while stopping finds it.
    std::unique_ptr<CDownloadPeer> held = std::move(*found);
    peers_.erase(found);
    held->StopBlock();
}

bool CDownloadTask::RemoveRequestBlock(std::int64_t start, std::int64_t end)
{
    if (start > end) {
        return false;
    }
    // Removes every handed-out block that contains [start, end]; containment is used because start
    // may have been moved forward by OnLeadingBlocksWritten.
    return std::erase_if(requestBlocks_, [start, end](const auto& block) {
               return block->start <= start && block->end >= end;
           }) > 0;
}

void CDownloadTask::OnRangeCompleted(CDownloadPeer* peer, std::int32_t et, std::int32_t ec)
{
    // A peer that has already been dropped may still report; its call is ignored.
    if (FindPeer(peer) == peers_.end()) {
        VN_INFO(L"peer未找到 0x%x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(peer)));
        return;
    }
    DownloadBlock* block = peer->Block();
    if (block == nullptr) {
        VN_INFO(L"et:%d ec:%d peer block_未分配而移除", et, ec);
        DropPeer(peer);
        return;
    }
    const std::wstring label = PeerLabel(peer);
    const std::int64_t start = block->start;
    const std::int64_t end = block->end;
    const std::int64_t handedOutStart = block->handedOutStart;
    // Unsigned subtraction keeps the elapsed time correct across a tick wrap.
    const std::uint32_t elapsedMs = platform::GetTickCount() - block->handedOutTick;
    VN_INFO(L"%s code=%d:%d OnRangeCompleted task %s start:%lld size:%d", label.c_str(), et, ec, FinalPath().c_str(),
            start, static_cast<std::int32_t>(end - start + 1));
    VN_INFO(L"%s block+gap begin: %s", FinalPath().c_str(), DumpBlocks().c_str());
    // The task owns every block it hands out, so the block is always among requestBlocks_.
    if (!RemoveRequestBlock(start, end)) {
        VN_INFO(L"%s RemoveRequestBlock 失败", FinalPath().c_str());
    }
    peer->ClearBlock();
    if (et == 0) {
        if (elapsedMs > 0) {
            // The rate is bytes per second over the whole run since it was handed out: 2 MB in
            // 4000 ms gives 524288. A zero elapsed time leaves the old rate in place.
            peer->SetBlockRate(static_cast<std::uint32_t>(std::min<std::int64_t>(
                (end - handedOutStart + 1) * 1000 / elapsedMs, std::numeric_limits<std::uint32_t>::max())));
        }
        // The range leaves the gaps before the completion check, so the last range to arrive
        // completes the task here.
        TakeWrittenRange(peer, start, end);
        if (gapList_.IsClearUpTo(fileSize_ - 1)) {
            VN_INFO(L"download task completed 正常完成 %s p2p部分/总大小:%lld/%lld", FinalPath().c_str(), p2pBytes_,
                    fileSize_);
            // OnTaskCompleted deletes the task, so the method returns straight away.
            OnTaskCompleted(0);
            return;
        }
    } else if (et == kResultSys) {
        // The data file failed, not the source: another source would fail the same way.
        EndWithDataFileFault(ec);
        return;
    } else {
        // Any other error type counts against this source only.
        OnSourceFailed(peer, et, ec);
    }
    VN_INFO(L"%s block+gap end: %s", FinalPath().c_str(), DumpBlocks().c_str());
    DownloadNextEmptyBlock();
    // Saved once the peer has its next request under way: the source does not wait for the
    // file system, and the new block has written nothing the record could claim.
    if (et == 0) {
        SaveTaskMeta();
    }
}

bool CDownloadTask::TakeWrittenRange(CDownloadPeer* peer, std::int64_t start, std::int64_t end)
{
    gapList_.RemoveRange(start, end);
    const std::wstring source = peer->GetSourceName();
    if (IsHttpPeer(peer)) {
        log_->AddSourceBytes(source, end - start + 1);
    } else {
        p2pBytes_ += end - start + 1;
    }
    return blockVerifier_ && CheckWrittenBlocks(source, start, end);
}

void CDownloadTask::OnLeadingBlocksWritten(CDownloadPeer* peer)
{
    // A peer the task no longer holds, or one without a block, has nothing to report.
    DownloadBlock* block = FindPeer(peer) != peers_.end() ? peer->Block() : nullptr;
    if (block == nullptr || !block->HasWrittenLeadingBlocks()) {
        return;
    }
    // written rounds completed down to whole blockBytes: with blockBytes 1048576 and completed
    // 2621440, written is 2097152 and the remaining half block stays with the run.
    const std::int64_t written = block->completed / block->blockBytes * block->blockBytes;
    const std::int64_t start = block->start;
    // The run goes on from the first block not yet written, as a block of its own would.
    block->start += written;
    block->completed -= static_cast<std::uint32_t>(written);
    VN_INFO(L"%s blocks written %lld-%lld, run goes on to %lld", FinalPath().c_str(), start, start + written - 1,
            block->end);
    // A source dropped for a wrong block takes its run along: the rest goes to the others.
    if (TakeWrittenRange(peer, start, start + written - 1)) {
        DownloadNextEmptyBlock();
    }
    // Saved after each cut, so a restart resumes from the bytes already written.
    SaveTaskMeta();
}

void CDownloadTask::OnTaskCompleted(std::int32_t ec)
{
    // Any non-zero code becomes a kTypeFailed result; zero finishes as a success.
    Finish(ec != 0 ? kTypeFailed : 0, ec);
}

void CDownloadTask::EndWithDataFileFault(std::int32_t code)
{
    VN_ERRO(L"data file cannot be used or written %s error:%d", DataPath().c_str(), code);
    Finish(kTypeDataFile, code);
}

void CDownloadTask::Finish(std::int32_t et, std::int32_t ec)
{
    log_->RecordCompleted(ec);
    // resultStatus_ is 1 on success and 2 otherwise; ReportStatistics reads it while the log is
    // built below.
    resultStatus_ = et == 0 && ec == 0 ? 1 : 2;
    if (running_) {
        // StopTask stops every peer and saves the meta file while the task is still marked as
        // running.
        StopTask();
    }
    if (et == kTypeDataFile) {
        // Only the file this task holds is its to remove.
        const bool removed =
            ec == static_cast<std::int32_t>(platform::kErrorDiskFull) && dataFile_.IsNamedBy(DataPath());
        // Only a disk-full fault on the file this task still holds removes the data and meta
        // files; whether they were removed is passed to the log.
        if (removed) {
            FileUtils::DeleteFileIfExists(DataPath());
            DeleteTaskMeta();
            VN_ERRO(L"disk full: data and meta files removed %s", DataPath().c_str());
        }
        log_->RecordDataFileFault(ec, removed);
    }
    log_->SetFinished();
    // The log is built before the digests are taken and the file is moved, so it reflects the
    // task's state at the finish.
    log_->BuildAndHandOver();
    CDownloadTaskQueue::Instance()->RemoveLog(log_.Get());
    // Hashed up to the end before the move: the hashing reads the file it opened, whatever its name.
    const std::optional<FileDigests> digests = et == 0 ? FinishDigests() : std::nullopt;
    if (digests_) {
        digests_->Stop();
    }
    if (et == 0) {
        // A failed move turns a success into a result whose type is the move's error, with ec
        // unchanged.
        et = PlaceFinishedFile();
    }
    // Digests go to their callback only on full success, and before the completion callback.
    if (et == 0 && ec == 0 && digests && digestsCallback_ != nullptr) {
        digestsCallback_(userData_, *digests);
    }
    // Released only now: the lock went with the data file to its final name.
    dataFile_.Close();
    if (completionCallback_ != nullptr) {
        completionCallback_(userData_, et, ec);
    }
    VN_INFO(L"task:%s OnTaskCompleted:et %d,ec,%d", FinalPath().c_str(), et, ec);
    CDownloadTaskQueue::Instance()->RemoveTask(this);
    // After this the task no longer exists; every caller returns right after Finish.
    delete this;
}

std::int32_t CDownloadTask::PlaceFinishedFile()
{
    if (keepFinalFile_) {
        // An older run's data file must not replace the complete file that is already there.
        FileUtils::DeleteFileIfExists(DataPath());
        DeleteTaskMeta();
        return 0;
    }
    if (FileUtils::MoveFileRetry(DataPath(), FinalPath(), kMoveRetries) ||
        platform::GetLastError() == kFileNotFound) {
        DeleteTaskMeta();
        return 0;
    }
    // The last error becomes the result type passed to the completion callback.
    const auto et = static_cast<std::int32_t>(platform::GetLastError());
    VN_INFO(L"文件下载完成，但是文件重命名失败 et:%d", et);
    return et;
}

std::wstring CDownloadTask::DumpBlocks() const
{
    std::wstring text = L"block(";
    for (const auto& block : requestBlocks_) {
        text += FormatW(L" %lld-%lld", block->start, block->end);
    }
    text += L") gap(";
    for (const ByteRange& range : gapList_.Ranges()) {
        text += FormatW(L" %lld-%lld", range.start, range.end);
    }
    return text + L")";
}

std::int32_t CDownloadTask::Percent(std::int64_t downloaded) const
{
    return TaskLog::Percent(downloaded, fileSize_);
}

void CDownloadTask::AddSourceTime(CDownloadPeer* peer)
{
    auto* http = dynamic_cast<CHttpDownloadPeer*>(peer);
    if (http == nullptr) {
        return;
    }
    std::uint32_t firstStartTick = http->FirstStartTick();
    log_->AddSourceTime(http->GetSourceName(), firstStartTick);
    http->SetFirstStartTick(firstStartTick);
}

std::int64_t CDownloadTask::HttpSpeed() const
{
    std::int64_t sum = 0;
    for (const auto& peer : peers_) {
        if (IsHttpPeer(peer.get())) {
            // Only HTTP peers count towards the speed in pause records.
            sum += peer->AverageSpeed();
        }
    }
    return sum;
}

void CDownloadTask::RecordPause()
{
    const std::int64_t downloaded = GetDownloadedSize();
    log_->RecordPause(Percent(downloaded), downloaded, HttpSpeed());
}

TaskLog::Statistics CDownloadTask::ReportStatistics() const
{
    TaskLog::Statistics statistics;
    statistics.fileSize = fileSize_;
    statistics.downloadSize = GetMetaDownloadedSize();
    // Elapsed time is this run's time plus the time carried over from earlier runs through the
    // meta file.
    statistics.elapsedMs = static_cast<std::uint32_t>(platform::GetTickCount() - startTick_) + carriedTime_;
    statistics.status = resultStatus_;
    statistics.usedCdn = usedCdn_;
    return statistics;
}

bool CDownloadTask::LoadTaskMeta()
{
    gapList_.Clear();
    // Loaded even beside a data file just made, as it sets the path of later saves; but a
    // record then describes some other file's bytes.
    const auto result = meta_.Load(MetaPath(), fileHash_, fileSize_);
    if (result != CTaskMetaFile::LoadResult::kResumable || createdDataFile_) {
        VN_INFO(L"无任务断点信息 %s", DataPath().c_str());
        return false;
    }
    const CTaskMetaFile::State state = meta_.ReadState();
    std::int64_t readTime = 0;
    // The data file time is only logged next to the saved one; it does not decide whether to
    // resume.
    FileUtils::FileLastWriteTime(DataPath(), readTime);
    p2pBytes_ = state.p2pBytes;
    carriedTime_ = state.carriedTimeMs;
    usedCdn_ = state.usedCdn;
    VN_INFO(L"read_ft:%lld save_ft:%lld size:%lld save_size:%lld hash:%s save_hash:%s", readTime, state.dataFileTime,
            fileSize_, state.fileSize, fileHash_.c_str(), state.fileHash.c_str());
    // The saved missing ranges become the gap list exactly as stored.
    for (const auto& range : state.missing) {
        gapList_.AddRange(range.start, range.end);
    }
    log_->LoadFrom(meta_.Record());
    return true;
}

void CDownloadTask::SaveTaskMeta()
{
    CTaskMetaFile::State state;
    FileUtils::FileLastWriteTime(DataPath(), state.dataFileTime);
    state.fileSize = fileSize_;
    state.fileHash = fileHash_;
    state.p2pBytes = p2pBytes_;
    // This run's time plus the carried time, so the total keeps growing across restarts.
    state.carriedTimeMs = static_cast<std::uint32_t>(platform::GetTickCount() - startTick_) + carriedTime_;
    state.usedCdn = usedCdn_;
    // Missing is the gaps less the bytes already completed inside running blocks, plus every
    // unverified list block, so a restart fetches again whatever has not been checked.
    RangeList missing = GetFreeRanges(false);
    if (blockVerifier_) {
        blockVerifier_->AddUnverified(missing);
    }
    for (const ByteRange& range : missing.Ranges()) {
        state.missing.push_back({range.start, range.end});
    }
    meta_.Compose(state);
    log_->SaveTo(meta_.Record());
    meta_.Save();
}

void CDownloadTask::StartDigests(const std::wstring& path)
{
    // Without a digests callback, nothing is hashed and digests_ stays empty.
    if (digestsCallback_ == nullptr) {
        return;
    }
    digests_ = std::make_shared<ArrivalDigests>(path, fileSize_);
    std::int64_t finalFrom = 0;
    // Bytes between gaps are already on disk and are fed as written: size 1000 with gap 200-299
    // feeds 0-199 and then 300-999.
    for (const ByteRange& gap : gapList_.Ranges()) {
        if (gap.start > finalFrom) {
            digests_->Written(finalFrom, gap.start - finalFrom);
        }
        finalFrom = gap.end + 1;
    }
    if (finalFrom < fileSize_) {
        digests_->Written(finalFrom, fileSize_ - finalFrom);
    }
}

std::optional<FileDigests> CDownloadTask::FinishDigests()
{
    if (!digests_) {
        return std::nullopt;
    }
    // A failure is logged and gives nullopt, which skips the digests callback in Finish.
    std::optional<FileDigests> digests = digests_->Finish();
    if (!digests) {
        VN_ERRO(L"digests of the downloaded file could not be computed %s", FinalPath().c_str());
    }
    return digests;
}

void CDownloadTask::DeleteTaskMeta()
{
    meta_.Delete();
}

void CDownloadTask::OnSourceResolved(CDownloadPeer* peer)
{
    const auto* http = dynamic_cast<const CHttpDownloadPeer*>(peer);
    if (http == nullptr) {
        return;
    }
    // CDN takes precedence over redirection when both are true.
    const auto kind = http->IsCdn()          ? TaskLog::ResolvedKind::kCdn
                      : http->IsRedirected() ? TaskLog::ResolvedKind::kRedirected
                                             : TaskLog::ResolvedKind::kDomain;
    log_->RecordResolved(kind, http->GetHost(), http->GetServerIp());
}

void CDownloadTask::OnSourceRedirected(CDownloadPeer* peer, const std::wstring& logName, const std::wstring& location)
{
    // The peer is not used; only the two names are logged.
    static_cast<void>(peer);
    log_->RecordRedirect(logName, location);
}

void CDownloadTask::OnSourceAddressChanged(CDownloadPeer* peer, const std::wstring& oldIp, const std::wstring& newIp)
{
    const auto* http = dynamic_cast<const CHttpDownloadPeer*>(peer);
    if (http == nullptr) {
        return;
    }
    log_->RecordAddressChanged(http->GetHost(), oldIp, newIp);
}

void CDownloadTask::OnSourceRetry(CDownloadPeer* peer, std::int32_t et, std::int32_t ec, std::int32_t times)
{
    // Retries are logged for HTTP sources only.
    if (!IsHttpPeer(peer)) {
        return;
    }
    log_->RecordRetry(peer->GetSourceName(), times, et, ec);
}
