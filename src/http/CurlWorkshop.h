#pragma once

#include <curl/curl.h>

#include <deque>

#include "http/CurlBase.h"
#include "http/SpeedCenter.h"
#include "thread/CriticalLock.h"
#include "thread/RefPtr.h"
#include "thread/SimpleThread.h"

// One worker thread driving any number of curl requests through one multi handle. The main
// thread hands requests in and asks for their withdrawal; the worker alone runs curl and tells
// the requests' listeners what happened through the main thread's task queue.
//
// Owner's order: construct, Init, StartThread; at the end DestroyThread(kInfinite), UnInit.
class CCurlWorkshop : public CSimpleThread {
public:
    // What a request the multi handle refuses, or one without an easy handle, finishes with.
    static constexpr CURLcode kRefusedRequestCode = CURLE_FAILED_INIT;

    CCurlWorkshop() = default;
    ~CCurlWorkshop() override;

    void Init();
    // Drops every request without telling its listener.
    void UnInit();

    // False when the workshop is not initialised.
    bool AddRequest(const CRefPtr<CCurlBase>& request);
    // The caller also deactivates the request.
    bool RemoveRequest(const CRefPtr<CCurlBase>& request);

    CSpeedCenter& SpeedCenter() { return speedCentre_; }

protected:
    void Run() override;

private:
    using RequestList = std::deque<CRefPtr<CCurlBase>>;

    static bool EraseByEasy(RequestList& list, CURL* easy);

    void Perform();
    void ReadInfo();
    void ProcessQueues();
    void StartPending(const CRefPtr<CCurlBase>& request);
    void Withdraw(CURL* easy, const CRefPtr<CCurlBase>& request);

    CURLM* multi_ = nullptr;
    RequestList pendingList_;
    RequestList runningList_;
    RequestList cancelList_;
    RequestList removalList_;
    CCriticalLock lock_;
    CSpeedCenter speedCentre_;
};
