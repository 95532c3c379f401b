#pragma once

#include <cstdint>
#include <memory>

#include "core/ProtoValue.h"
#include "thread/RefPtr.h"

class CCurlBase;

// Receives, on the main thread, what happens to the curl requests it is the listener of.
// Notifications still queued when a listener is destroyed are dropped: each request keeps a
// share of the listener's lifetime flag, not just its address.
class CurlListener {
public:
    CurlListener();
    CurlListener(const CurlListener&) = delete;
    CurlListener& operator=(const CurlListener&) = delete;
    virtual ~CurlListener();

    virtual void OnCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode) = 0;
    virtual void OnCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) = 0;
    virtual void OnCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) = 0;
    virtual void OnCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode,
                              const ProtoValue& headers) = 0;
    virtual void OnCurlCancelled(const CRefPtr<CCurlBase>& request, std::int32_t unused) = 0;
    virtual void OnCurlStarted(const CRefPtr<CCurlBase>& request, std::int32_t unused) = 0;

    // True while the listener exists; read on the main thread only.
    std::shared_ptr<const bool> Lifetime() const { return alive_; }

private:
    std::shared_ptr<bool> alive_;
};

// Any thread: queue the notification for the request's listener on the main thread.
void PostCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode);
void PostCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes);
void PostCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes);
void PostCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode, const ProtoValue& headers);
void PostCurlCancelled(const CRefPtr<CCurlBase>& request);
void PostCurlStarted(const CRefPtr<CCurlBase>& request);
