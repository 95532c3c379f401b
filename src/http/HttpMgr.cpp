/*
 * Keeps a list of requests it does not own, routes each curl notification to the request whose
 * Curl() matches, and starts waiting requests while fewer than maxRunning_ hold a slot. running_
 * caches how many requests are flagged as counted running, and Schedule rebuilds it when it looks
 * impossible. A Done call from StartRequest or CheckTimeouts may remove or destroy requests, so
 * those walks restart or work on a snapshot.
 */
#include "http/HttpMgr.h"

#include <algorithm>

#include "http/HttpBase.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "platform/TickCount.h"

namespace {

// Shared by every manager of the process.
std::uint32_t NextRequestSequence()
{
    // Pre-incremented, so the first id of the process gets sequence 1.
    static std::uint32_t sequence = 0;
    return ++sequence;
}

}  // namespace

CHttpBase* CHttpMgr::FindByCurl(const CCurlBase* curl) const
{
    // A linear search; for a curl no listed request holds it yields null, and each handler then
    // drops the notification.
    const auto found = std::find_if(requests_.begin(), requests_.end(),
                                    [curl](const CHttpBase* request) { return request->Curl() == curl; });
    return found != requests_.end() ? *found : nullptr;
}

bool CHttpMgr::Contains(const CHttpBase* request) const
{
    return std::find(requests_.begin(), requests_.end(), request) != requests_.end();
}

void CHttpMgr::OnCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode)
{
    CHttpBase* owner = FindByCurl(request.Get());
    // The request was removed (Stop) before curl reported, so nobody is left to notify.
    if (owner == nullptr) {
        return;
    }
    // A body refused for lying outside the asked range ended the transfer; say why.
    if (const std::uint64_t refusal = owner->Curl()->RangeRefusal(); refusal != 0) {
        // RangeRefusal is a packed pair, so the owner sees the refusal's own type and code rather
        // than kResultCurl.
        owner->Done(ResultPairType(refusal), ResultPairCode(refusal));
        return;
    }
    owner->Done(kResultCurl, curlCode);
}

void CHttpMgr::OnCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes)
{
    if (CHttpBase* owner = FindByCurl(request.Get())) {
        owner->OnBodyProgress(bytes);
    }
}

void CHttpMgr::OnCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes)
{
    if (CHttpBase* owner = FindByCurl(request.Get())) {
        owner->OnData(static_cast<std::int64_t>(static_cast<std::int32_t>(bytes)));
    }
}

void CHttpMgr::OnCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode, const ProtoValue& headers)
{
    if (CHttpBase* owner = FindByCurl(request.Get())) {
        owner->OnHeader(httpCode, headers);
    }
}

void CHttpMgr::OnCurlCancelled(const CRefPtr<CCurlBase>& request, std::int32_t unused)
{
    static_cast<void>(unused);
    if (CHttpBase* owner = FindByCurl(request.Get())) {
        owner->OnCancelled();
    }
}

void CHttpMgr::OnCurlStarted(const CRefPtr<CCurlBase>& request, std::int32_t unused)
{
    static_cast<void>(unused);
    if (CHttpBase* owner = FindByCurl(request.Get())) {
        owner->OnStarted();
    }
}

std::uint64_t CHttpMgr::Add(CHttpBase* request)
{
    // Adding a listed request again changes nothing: it keeps its id and nothing is scheduled.
    if (Contains(request)) {
        VN_INFO(L"http请求重复添加 url:%s", request->GetUrl().c_str());
        return request->Id();
    }
    // Example: tick 0x00012345 and sequence 7 give the id 0x0001234500000007.
    const std::uint64_t id =
        (static_cast<std::uint64_t>(platform::GetTickCount()) << 32) | NextRequestSequence();
    request->SetId(id);
    requests_.push_back(request);
    // A request in its retry delay is only listed; CheckRetries schedules it once the delay is
    // due.
    if (!request->IsRetryWaiting()) {
        Schedule();
    }
    return id;
}

bool CHttpMgr::Remove(CHttpBase* request)
{
    // Read before the flag is cleared: only a request that held a slot frees one, and only then is
    // Schedule run.
    const bool wasCounted = request->IsCountedRunning();
    std::erase(requests_, request);
    request->SetCountedRunning(false);
    if (wasCounted) {
        --running_;
        Schedule();
    }
    return true;
}

std::int32_t CHttpMgr::CountedRunning() const
{
    return static_cast<std::int32_t>(
        std::count_if(requests_.begin(), requests_.end(), [](const CHttpBase* r) { return r->IsCountedRunning(); }));
}

void CHttpMgr::Schedule()
{
    const auto total = static_cast<std::int32_t>(requests_.size());
    // A count above the slots or above the listed requests cannot be right, so it is rebuilt from
    // the flags.
    if (running_ > maxRunning_ || running_ > total) {
        VN_INFO(L"CHttpMgr::Schedule() 正在运行的任务数计算出错，重新计算中 running:%d max:%d total:%d", running_,
                maxRunning_, total);
        running_ = CountedRunning();
    }
    VN_INFO(L"CHttpMgr::Schedule() 调度任务 running:%d max:%d total:%d", running_, maxRunning_, total);
    if (running_ >= maxRunning_) {
        VN_INFO(L"CHttpMgr::Schedule() 任务数超标 running:%d max:%d total:%d", running_, maxRunning_, total);
        return;
    }
    // Priority 1 requests start before priority 0 ones; within a priority, list order decides.
    for (const std::int32_t priority : {1, 0}) {
        std::size_t index = 0;
        while (index < requests_.size()) {
            CHttpBase* request = requests_[index];
            const bool waiting = request->Priority() == priority && !request->IsCountedRunning() &&
                                 !request->IsStarted() && !request->IsRetryWaiting();
            if (!waiting) {
                ++index;
                continue;
            }
            // True when Start failed and Done ran, which may have removed requests and shifted the
            // indices.
            const bool startFailed = StartRequest(request);
            if (running_ >= maxRunning_) {
                return;
            }
            if (startFailed) {
                VN_INFO(L"CHttpMgr::Schedule 有调度任务开始失败，重新调度");
                // The list may have changed under the walk, so it starts again from the front.
                index = 0;
                continue;
            }
            ++index;
        }
    }
}

bool CHttpMgr::StartRequest(CHttpBase* request)
{
    const std::uint64_t result = request->Start();
    const std::int32_t type = ResultPairType(result);
    const std::int32_t code = ResultPairCode(result);
    // Only the code is tested: 0 means the transfer started, and the request takes a slot.
    if (code == 0) {
        request->SetCountedRunning(true);
        ++running_;
        return false;
    }
    // The request may be gone once Done returns.
    if (code == kUserNothingToTransfer) {
        request->Done(kResultOk, 0);
    } else {
        request->Done(type, code);
    }
    return true;
}

void CHttpMgr::CheckRetries()
{
    // Every due request leaves its wait first, and then one Schedule starts as many as the slots
    // allow.
    bool anyDue = false;
    for (CHttpBase* request : requests_) {
        if (request->IsRetryWaiting() && request->IsRetryDue()) {
            request->EndRetryWait();
            anyDue = true;
        }
    }
    if (anyDue) {
        Schedule();
    }
}

void CHttpMgr::CheckTimeouts()
{
    // A copy, because Done can erase from requests_ while the walk goes on.
    const std::vector<CHttpBase*> snapshot = requests_;
    for (CHttpBase* request : snapshot) {
        // An earlier Done in this walk may have removed, even destroyed, a later request.
        if (!Contains(request)) {
            continue;
        }
        const std::optional<std::uint32_t> lastActive = request->LastActive();
        // An IdleTimeout of 0 disables the check, and a request with no activity time is skipped;
        // otherwise more than IdleTimeout ms without activity fails it with (kResultUser,
        // kUserIdleTimeout).
        if (request->IdleTimeout() == 0 || !lastActive ||
            platform::GetTickCount() - *lastActive <= request->IdleTimeout()) {
            continue;
        }
        // Cleared first: Done may destroy the request.
        request->ClearLastActive();
        request->Done(kResultUser, kUserIdleTimeout);
    }
}

void CHttpMgr::DetachAll()
{
    // The list is taken out and running_ zeroed before any request is told, so the requests'
    // handlers find an empty manager.
    const std::vector<CHttpBase*> listed = std::move(requests_);
    requests_.clear();
    running_ = 0;
    for (CHttpBase* request : listed) {
        request->OnTransportShutdown();
    }
}
