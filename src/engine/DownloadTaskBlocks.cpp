// The block checks of a download task: a source that answers with the right lengths but wrong
// bytes costs one block and its place among the sources, not the whole download.
#include <algorithm>

#include "engine/DownloadTask.h"
#include "engine/TaskLog.h"
#include "logger/Log.h"
#include "peer/DownloadPeer.h"

void CDownloadTask::SetBlockList(std::shared_ptr<const BlockList> list)
{
    blockVerifier_ = list ? std::make_unique<BlockListVerifier>(std::move(list)) : nullptr;
}

bool CDownloadTask::CheckWrittenBlocks(const std::wstring& source, std::int64_t start, std::int64_t end)
{
    const auto bad = blockVerifier_->OnRangeWritten(start, end, source, gapList_, dataFile_);
    bool dropped = false;
    for (const BlockListVerifier::BadBlock& block : bad) {
        gapList_.AddRange(block.start, block.end);
        // Bytes from two sources: either may have written the wrong ones, so neither is blamed.
        const bool oneWriter = block.writers.size() == 1;
        for (const std::wstring& writer : block.writers) {
            log_->RecordBadBlock(writer, block.index, block.start, block.end, oneWriter);
        }
        if (oneWriter) {
            log_->AddSourceBadBlock(block.writers.front());
            DropSourceForBadBlock(block.writers.front());
            dropped = true;
        }
    }
    return dropped;
}

void CDownloadTask::CheckResumedBlocks()
{
    for (const BlockListVerifier::BadBlock& block : blockVerifier_->VerifyWritten(gapList_, dataFile_)) {
        VN_WARN(L"%s 续传校验失败，重新下载块%zu(%lld-%lld)", DataPath().c_str(), block.index, block.start, block.end);
        gapList_.AddRange(block.start, block.end);
    }
}

void CDownloadTask::DropSourceForBadBlock(const std::wstring& source)
{
    std::vector<CDownloadPeer*> liars;
    for (const auto& peer : peers_) {
        if (!peer->IsP2P() && peer->GetSourceName() == source) {
            liars.push_back(peer.get());
        }
    }
    for (CDownloadPeer* peer : liars) {
        // The running block goes with the peer: its bytes are the liar's too.
        const DownloadBlock* running = peer->Block();
        const std::int64_t start = running != nullptr ? running->start : 0;
        const std::int64_t end = running != nullptr ? running->end : -1;
        OnSourceFailed(peer, kTypeFailed, kCodeBadBlock);
        RemoveRequestBlock(start, end);
    }
}
