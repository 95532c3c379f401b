// The source policy of a download task: which peers it starts with, and when the CDN source
// joins (sources too slow for too long, or every source failed).
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "engine/DownloadTask.h"
#include "engine/TaskLog.h"
#include "logger/Log.h"
#include "peer/HttpDownloadPeer.h"
#include "platform/TickCount.h"
#include "text/Format.h"
#include "text/StringUtils.h"
#include "util/CommonUtils.h"

// Builds the HTTP sources of a download task and decides when a CDN source joins them.
// AddInitialSources adds one source for the task URL, then up to maxPeers_ - 1 more, each pinned
// to an address drawn at random from ipList_. CheckSlowSources and OnSourceFailed add a single CDN
// source through AddCdnSource. That happens when the summed HTTP speed has stayed at or below
// cdnMinSpeed_ longer than kSlowSourcesMs, or when a failure leaves no non-P2P peer. cdnSwitched_
// is shared between both paths: once it is set, neither adds another CDN source, and an empty
// cdnHost_ turns both off.
std::unique_ptr<CHttpDownloadPeer> CDownloadTask::CreateSource(const std::wstring& url, bool pinned) const
{
    auto peer = std::make_unique<CHttpDownloadPeer>(url, DataPath(), pinned);
    peer->SetTaskKey(fileHash_);
    peer->SetVerifyHost(true);
    peer->SetDigests(digests_);
    return peer;
}

void CDownloadTask::AddInitialSources()
{
    AddPeer(CreateSource(url_, false).release());
    log_->RecordDomainSource(CommonUtils::UrlHost(url_));
    // The generator is reseeded from the wall clock on every call, so the address choice differs
    // between runs.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // A working copy: each chosen address is erased, so no address is picked twice. With three
    // addresses and maxPeers_ 3, the draws are from 3 and then from 2.
    std::vector<std::wstring> addresses = ipList_;
    const auto port = static_cast<std::uint16_t>(CommonUtils::UrlPort(url_));
    for (std::int32_t i = 0; i < maxPeers_ - 1 && !addresses.empty(); ++i) {
        const std::size_t index = static_cast<std::size_t>(std::rand()) % addresses.size();
        const std::wstring address = addresses[index];
        auto peer = CreateSource(url_, true);
        // The peer keeps the URL's host name while being given the drawn address and the URL's
        // port.
        peer->SetIp(CommonUtils::UrlHost(url_), address, port);
        log_->RecordIpSource(address);
        VN_INFO(L"添加ip peer url:%s ip:%s", url_.c_str(), address.c_str());
        AddPeer(peer.release());
        addresses.erase(addresses.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void CDownloadTask::AddCdnSource()
{
    // Both flags are set before the peer is added, so any later slow or failure check returns at
    // once.
    cdnSwitched_ = true;
    usedCdn_ = true;
    // ReplaceAll swaps every occurrence of the host text in the URL for cdnHost_.
    auto peer = CreateSource(ReplaceAll(url_, CommonUtils::UrlHost(url_), cdnHost_), false);
    peer->SetCdn(true);
    AddPeer(peer.release());
}

void CDownloadTask::CheckSlowSources(std::int64_t downloaded)
{
    if (cdnSwitched_ || cdnHost_.empty()) {
        return;
    }
    const std::int64_t sum = HttpSpeed();
    const std::uint32_t now = platform::GetTickCount();
    // Any sample above the threshold restarts the slow period, so only an unbroken run of slow
    // samples counts.
    if (sum > cdnMinSpeed_) {
        lastFastTick_ = now;
    }
    // Unsigned tick difference: the CDN joins only once the time since the last fast sample
    // exceeds kSlowSourcesMs.
    if (now - lastFastTick_ <= kSlowSourcesMs) {
        return;
    }
    AddCdnSource();
    log_->RecordCdnForSlowSources(Percent(downloaded), downloaded, sum, cdnMinSpeed_, cdnHost_);
}

void CDownloadTask::OnSourceFailed(CDownloadPeer* peer, std::int32_t et, std::int32_t ec)
{
    // Only non-P2P HTTP peers get a failure record; other peers are still timed and dropped.
    if (!peer->IsP2P() && dynamic_cast<const CHttpDownloadPeer*>(peer) != nullptr) {
        log_->RecordSourceFailed(peer->GetSourceName(), et, ec);
    }
    // The source's time is accounted before DropPeer, while the peer is still held.
    AddSourceTime(peer);
    DropPeer(peer);
    // P2P peers do not count here, so the CDN joins even when P2P peers remain.
    const bool anyHttpLeft =
        std::any_of(peers_.begin(), peers_.end(), [](const auto& held) { return !held->IsP2P(); });
    if (cdnSwitched_ || cdnHost_.empty() || anyHttpLeft) {
        return;
    }
    const std::int64_t downloaded = GetDownloadedSize();
    AddCdnSource();
    log_->RecordCdnForFailedSources(Percent(downloaded), downloaded, cdnHost_);
}
