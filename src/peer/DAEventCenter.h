#pragma once

#include <cstdint>
#include <vector>

#include "core/ProtoValue.h"

// What download peers tell their tasks. `info` always holds "peer": the raising peer's address
// as an integer; the other entries depend on the id.
class DAEventListener {
public:
    virtual ~DAEventListener() = default;
    virtual void OnEvent(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info) = 0;
};

// Event ids.
inline constexpr std::int32_t kEventBlockDone = 5;
inline constexpr std::int32_t kEventServerIp = 6;
inline constexpr std::int32_t kEventRedirect = 7;
inline constexpr std::int32_t kEventAddressChanged = 8;
inline constexpr std::int32_t kEventRetry = 9;
// The leading blocks of a peer's run are written; the request goes on with the rest.
inline constexpr std::int32_t kEventBlocksWritten = 10;

// The process-wide list of event listeners, plus the engine timer that the task queue arms
// (DAInit) and kills (DAUninit). Main thread only; created on first use. Peers live below the
// task queue, so the centre sits here with them and the queue registers itself.
class DAEventCenter {
public:
    static DAEventCenter& Instance();

    void AddListener(DAEventListener* listener);
    void RemoveListener(DAEventListener* listener);
    bool HasListener(const DAEventListener* listener) const;
    // Calls every listener listed when the broadcast begins, in order, synchronously. A listener
    // may destroy the raising peer, so peers broadcast last.
    void Broadcast(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info);

    std::uintptr_t timerId = 0;
    bool started = false;

private:
    DAEventCenter() = default;

    std::vector<DAEventListener*> listeners_;
};
