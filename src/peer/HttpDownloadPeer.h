#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ProtoValue.h"
#include "http/HttpBase.h"
#include "peer/ArrivalDigests.h"
#include "peer/DownloadPeer.h"

// A download peer that fetches its runs of blocks as HTTP range requests over the download transport:
// the transport's manager schedules, starts, times out and retries it, and the response body
// goes straight into the data file through a CTVDownloadFileIO at the block's written offset.
// The domain source, the address sources (pinned to one address) and the CDN source of a task
// are all of this kind. As a run's written bytes pass a block boundary it tells the task
// (kEventBlocksWritten), which may drop it then. Owned by its task; main thread only.
class CHttpDownloadPeer : public CDownloadPeer, public CHttpBase {
public:
    static constexpr std::uint32_t kIdleTimeoutMs = 16000;
    // Result codes of type 3.
    static constexpr std::int32_t kCodeNoBlock = -1;
    static constexpr std::int32_t kCodeRangeIgnored = 2008;
    static constexpr std::int32_t kCodeLengthMismatch = 2009;
    static constexpr std::int32_t kCodePinnedRedirect = 3003;

    CHttpDownloadPeer(const std::wstring& url, const std::wstring& fullName, bool pinned);
    ~CHttpDownloadPeer() override;

    // False when the request is running, or when it could not even be queued; in the latter case
    // the peer stays busy and the task drops it.
    bool StartBlock(DownloadBlock* block) override;
    void StopBlock() override;
    std::wstring GetServerIp() const override { return serverIp_; }
    std::wstring GetHost() const override;
    std::wstring GetSourceName() const override;
    bool IsP2P() const override { return false; }

    void SetIp(const std::wstring& host, const std::wstring& ip, std::uint16_t port) override;
    std::uint64_t Start() override;
    bool Stop() override;
    void Done(std::int32_t type, std::int32_t code) override;
    void OnHeader(std::int32_t status, const ProtoValue& headers) override;
    void OnData(std::int64_t bytes) override;

    // Every body byte the peer's requests write also goes to these digests.
    void SetDigests(std::shared_ptr<ArrivalDigests> digests) { digests_ = std::move(digests); }
    void SetCdn(bool cdn) { isCdn_ = cdn; }
    bool IsCdn() const { return isCdn_; }
    bool IsPinned() const { return pinned_; }
    std::uint32_t FirstStartTick() const { return firstStartTick_; }
    void SetFirstStartTick(std::uint32_t tick) { firstStartTick_ = tick; }

private:
    std::wstring ConnectedIp() const;
    // Checks the answer to a range request; false after failing the request.
    bool AcceptRangeAnswer(std::int32_t status, const ProtoValue& headers);
    void FollowRedirect(const ProtoValue& headers);
    // A block ends well only when every byte of it was written.
    bool IsBlockShort() const;
    void RetryLater(std::int32_t type, std::int32_t code);
    void Broadcast(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info);

    std::shared_ptr<ArrivalDigests> digests_;
    std::int64_t contentLength_ = 0;
    bool isCdn_ = false;
    bool pinned_;
    std::wstring serverIp_;
    std::uint32_t firstStartTick_ = 0;
    std::wstring location_;
    // Set while StartBlock hands the request to the manager, which may start it at once.
    bool queueing_ = false;
    bool failedWhileQueueing_ = false;
};
