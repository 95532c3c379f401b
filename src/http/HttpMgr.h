#pragma once

#include <cstdint>
#include <vector>

#include "http/CurlListener.h"

class CHttpBase;

// The requests of one transport: starts them when one of the maxRunning slots is free, routes
// their curl notifications back to them, restarts them after their retry delay and fails
// those idle for too long. Main thread only. The requests are not owned; their owners remove
// them (Stop) before destroying them.
class CHttpMgr : public CurlListener {
public:
    static constexpr std::int32_t kMaxRunning = 10;

    CHttpMgr() = default;
    ~CHttpMgr() override = default;

    void OnCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode) override;
    void OnCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) override;
    void OnCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) override;
    void OnCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode, const ProtoValue& headers) override;
    void OnCurlCancelled(const CRefPtr<CCurlBase>& request, std::int32_t unused) override;
    void OnCurlStarted(const CRefPtr<CCurlBase>& request, std::int32_t unused) override;

    // Lists the request and schedules unless it waits for its retry delay. Returns its id: a
    // fresh sequence number in the low 32 bits, the tick count in the high ones.
    virtual std::uint64_t Add(CHttpBase* request);
    virtual bool Remove(CHttpBase* request);

    void Schedule();
    // From the 500 ms timer: every tick, and every second tick respectively.
    void CheckRetries();
    void CheckTimeouts();

    bool Contains(const CHttpBase* request) const;
    std::int32_t Running() const { return running_; }
    const std::vector<CHttpBase*>& Requests() const { return requests_; }

    // The transport shuts down: every listed request ends its attempt and keeps neither manager
    // nor workshop.
    void DetachAll();

private:
    CHttpBase* FindByCurl(const CCurlBase* curl) const;
    std::int32_t CountedRunning() const;
    // True when the walk has to start over.
    bool StartRequest(CHttpBase* request);

    std::vector<CHttpBase*> requests_;
    std::int32_t maxRunning_ = kMaxRunning;
    std::int32_t running_ = 0;
};
