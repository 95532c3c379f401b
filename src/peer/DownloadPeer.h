#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/ProtoValue.h"
#include "peer/DownloadBlock.h"

// One source of a download task: it takes one block at a time, fetches the missing part of it
// into the task's data file and reports the result as an event (DAEventCenter). The task owns
// its peers; everything runs on the main thread.
class CDownloadPeer {
public:
    // Speed samples kept for the moving average (about ten seconds at one sample a second).
    static constexpr std::size_t kSpeedSamples = 10;

    CDownloadPeer();
    CDownloadPeer(const CDownloadPeer&) = delete;
    CDownloadPeer& operator=(const CDownloadPeer&) = delete;
    virtual ~CDownloadPeer() = default;

    virtual bool StartBlock(DownloadBlock* block) = 0;
    virtual void StopBlock() = 0;
    virtual std::wstring GetServerIp() const { return {}; }
    virtual std::wstring GetHost() const { return {}; }
    virtual std::wstring GetSourceName() const { return {}; }
    virtual bool IsP2P() const = 0;

    // One speed sample since the last one; returns the moving average in bytes per second.
    std::uint32_t Sample();
    std::uint32_t AverageSpeed() const { return average_; }
    // Bytes per second over the peer's last completed block, from hand-out to result (request
    // turnaround included); 0 before the first one. Kept by the task.
    std::uint32_t BlockRate() const { return blockRate_; }
    void SetBlockRate(std::uint32_t bytesPerSecond) { blockRate_ = bytesPerSecond; }

    const std::wstring& FullName() const { return fullName_; }
    const std::wstring& TaskKey() const { return taskKey_; }
    void SetTaskKey(const std::wstring& key) { taskKey_ = key; }
    bool IsBusy() const { return busy_; }
    DownloadBlock* Block() const { return block_; }
    void ClearBlock() { block_ = nullptr; }

    // The start of every event's `info`: "peer" (this peer's address) and "full_name".
    ProtoValue EventInfo() const;
    // The peer an event's `info` names; valid while the event is being delivered.
    static CDownloadPeer* FromEventInfo(const ProtoValue& info);

protected:
    void CountReceived(std::uint32_t bytes) { pendingBytes_ += bytes; }

    std::wstring fullName_;
    bool busy_ = false;
    std::wstring taskKey_;
    DownloadBlock* block_ = nullptr;

private:
    std::uint32_t pendingBytes_ = 0;
    std::uint32_t lastSampleTick_;
    std::uint32_t average_ = 0;
    std::uint32_t blockRate_ = 0;
    std::deque<double> samples_;
};
