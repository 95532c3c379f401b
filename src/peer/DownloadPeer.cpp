/*
 * Keeps each peer's received bytes as a moving average over its latest per-sample speeds, and
 * packs the peer's own address into an event's info so that a listener can turn the event back
 * into its peer.
 */
#include "peer/DownloadPeer.h"

#include <numeric>

#include "platform/TickCount.h"

CDownloadPeer::CDownloadPeer() : lastSampleTick_(platform::GetTickCount()) {}

std::uint32_t CDownloadPeer::Sample()
{
    // A start tick of 0 yields no sample and leaves the average as it was.
    if (lastSampleTick_ == 0) {
        return 0;
    }
    const std::uint32_t now = platform::GetTickCount();
    // Unsigned subtraction stays right across a wrap of the tick count.
    const std::uint32_t elapsed = now - lastSampleTick_;
    lastSampleTick_ = now;
    // Example: 500000 bytes over 2000 ms gives 500000 / 2000 * 1000 = 250000 bytes per second; no
    // elapsed time counts as a speed of 0.
    const double speed = elapsed == 0 ? 0.0 : static_cast<double>(pendingBytes_) / elapsed * 1000.0;
    pendingBytes_ = 0;
    samples_.push_back(speed);
    if (samples_.size() > kSpeedSamples) {
        samples_.pop_front();
    }
    average_ = static_cast<std::uint32_t>(std::accumulate(samples_.begin(), samples_.end(), 0.0) /
                                          static_cast<double>(samples_.size()));
    return average_;
}

ProtoValue CDownloadPeer::EventInfo() const
{
    ProtoValue info;
    info[L"peer"] = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this));
    info[L"full_name"] = fullName_;
    return info;
}

CDownloadPeer* CDownloadPeer::FromEventInfo(const ProtoValue& info)
{
    if (info.type() != ProtoValue::kObject || !info.has(L"peer")) {
        return nullptr;
    }
    return reinterpret_cast<CDownloadPeer*>(static_cast<std::uintptr_t>(info.get(L"peer").integer()));
}
