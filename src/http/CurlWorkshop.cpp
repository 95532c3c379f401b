/*
 * Runs curl transfers on its worker thread through one multi handle. The main thread hands
 * requests in with AddRequest and RemoveRequest, which only append to the pending and cancel
 * queues under lock_. Each loop turn waits briefly and then handles cancellations before new
 * starts. It then drives curl and reads finished transfers, posting their remaining progress and
 * the done notice. Init must come before AddRequest; UnInit detaches running handles and drops
 * every queue.
 */
#include "http/CurlWorkshop.h"

#include <algorithm>
#include <cstdint>

#include "http/CurlListener.h"
#include "logger/Log.h"
#include "thread/CriticalLockGuard.h"

namespace {

// The longest the worker waits in curl_multi_poll before it looks at the queues again.
constexpr int kWaitMs = 5;

// Turns a handle into an integer for hexadecimal logging.
std::uint64_t HandleValue(const void* handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

CCurlWorkshop::~CCurlWorkshop()
{
    // The worker is stopped before the multi handle is cleaned up, so no callback can still be
    // using it.
    DestroyThread(platform::kInfinite);
    if (multi_ != nullptr) {
        UnInit();
    }
}

void CCurlWorkshop::Init()
{
    CCriticalLockGuard guard(&lock_);
    // A second Init keeps the existing multi handle.
    if (multi_ != nullptr) {
        return;
    }
    multi_ = curl_multi_init();
    VN_INFO(L"CCurlWorkshop::Init() %I64x", HandleValue(multi_));
}

void CCurlWorkshop::UnInit()
{
    CCriticalLockGuard guard(&lock_);
    VN_INFO(L"CCurlWorkshop::UnInit() %I64x", HandleValue(multi_));
    if (multi_ != nullptr) {
        // Only running requests' handles were added to multi_; pending ones never were.
        for (const auto& request : runningList_) {
            if (request->Easy() != nullptr) {
                curl_multi_remove_handle(multi_, request->Easy());
                request->CleanupEasy();
            }
        }
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }
    cancelList_.clear();
    pendingList_.clear();
    runningList_.clear();
}

bool CCurlWorkshop::AddRequest(const CRefPtr<CCurlBase>& request)
{
    CCriticalLockGuard guard(&lock_);
    // Refused before Init and after UnInit.
    if (multi_ == nullptr) {
        return false;
    }
    pendingList_.push_back(request);
    // Handing in a request that waits for cancellation removes its first cancel entry, so it runs
    // instead.
    const auto cancelled = std::find_if(cancelList_.begin(), cancelList_.end(),
                                        [&request](const auto& entry) { return entry.Get() == request.Get(); });
    if (cancelled != cancelList_.end()) {
        cancelList_.erase(cancelled);
    }
    // A worker waiting on quiet (say, rate-limited) transfers takes the new one at once.
    curl_multi_wakeup(multi_);
    return true;
}

bool CCurlWorkshop::RemoveRequest(const CRefPtr<CCurlBase>& request)
{
    CCriticalLockGuard guard(&lock_);
    if (multi_ == nullptr) {
        return false;
    }
    // Only queued; the worker withdraws the request and posts the cancelled notice on its next
    // turn.
    cancelList_.push_back(request);
    return true;
}

void CCurlWorkshop::Run()
{
    while (!StopRequested()) {
        Perform();
        ReadInfo();
    }
}

void CCurlWorkshop::Perform()
{
    // The only wait of the worker, cut short by AddRequest; the queues are read right after it,
    // so a request handed in meanwhile (a finished block's successor) goes out at once.
    curl_multi_poll(multi_, nullptr, 0, kWaitMs, nullptr);
    if (StopRequested()) {
        return;
    }
    ProcessQueues();
    int running = 0;
    // Calls again while curl asks for it.
    while (curl_multi_perform(multi_, &running) == CURLM_CALL_MULTI_PERFORM) {
    }
}

void CCurlWorkshop::ReadInfo()
{
    int queued = 0;
    while (!StopRequested()) {
        CURLMsg* message = curl_multi_info_read(multi_, &queued);
        if (message == nullptr) {
            break;
        }
        // Only finished transfers are handled; other messages are skipped.
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        CRefPtr<CCurlBase> request;
        {
            CCriticalLockGuard guard(&lock_);
            const auto found = std::find_if(runningList_.begin(), runningList_.end(),
                                            [easy](const auto& entry) { return entry->Easy() == easy; });
            // A request already withdrawn from the running list is skipped.
            if (found == runningList_.end()) {
                continue;
            }
            request = *found;
            runningList_.erase(found);
        }
        // The remaining progress is posted before the done notice, then the handle is detached and
        // freed.
        request->PostRemainingProgress();
        PostCurlDone(request, result);
        if (request->Easy() != nullptr) {
            curl_multi_remove_handle(multi_, request->Easy());
            request->CleanupEasy();
        }
    }
}

bool CCurlWorkshop::EraseByEasy(RequestList& list, CURL* easy)
{
    const auto found =
        std::find_if(list.begin(), list.end(), [easy](const auto& entry) { return entry->Easy() == easy; });
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

void CCurlWorkshop::ProcessQueues()
{
    {
        CCriticalLockGuard guard(&lock_);
        // Requests deactivated on the main thread are cancelled here without a RemoveRequest.
        for (const RequestList* list : {&pendingList_, &runningList_}) {
            for (const auto& request : *list) {
                if (!request->IsActive()) {
                    cancelList_.push_back(request);
                }
            }
        }
        // Cancellations run before starts, so a request that is both cancelled and pending is
        // taken off the pending list before it can start.
        while (!cancelList_.empty()) {
            const CRefPtr<CCurlBase> request = cancelList_.front();
            cancelList_.pop_front();
            removalList_.push_back(request);
            Withdraw(request->Easy(), request);
        }
        while (!pendingList_.empty()) {
            const CRefPtr<CCurlBase> request = pendingList_.front();
            pendingList_.pop_front();
            StartPending(request);
        }
    }
    // Done after lock_ is released, so AddRequest and RemoveRequest do not wait on the removals.
    while (!removalList_.empty()) {
        const CRefPtr<CCurlBase> request = removalList_.front();
        removalList_.pop_front();
        if (request->Easy() != nullptr) {
            curl_multi_remove_handle(multi_, request->Easy());
            request->CleanupEasy();
        }
    }
}

void CCurlWorkshop::Withdraw(CURL* easy, const CRefPtr<CCurlBase>& request)
{
    // Tries the running list first, then the pending one. A null handle erases nothing, but the
    // cancelled notice is still posted.
    if (easy != nullptr && !EraseByEasy(runningList_, easy)) {
        EraseByEasy(pendingList_, easy);
    }
    PostCurlCancelled(request);
}

void CCurlWorkshop::StartPending(const CRefPtr<CCurlBase>& request)
{
    CURL* easy = request->Easy();
    // A request that is already running is not added twice.
    const bool running = std::any_of(runningList_.begin(), runningList_.end(),
                                     [&request](const auto& entry) { return entry.Get() == request.Get(); });
    if (running) {
        return;
    }
    // A null handle counts as curl's bad-handle error; the request then gets a done notice with
    // kRefusedRequestCode and never runs.
    const CURLMcode added = easy != nullptr ? curl_multi_add_handle(multi_, easy) : CURLM_BAD_EASY_HANDLE;
    if (added != CURLM_OK) {
        VN_ERRO(L"CCurlWorkshop::ProcessQueues curl_multi_add_handle error:%d", static_cast<int>(added));
        PostCurlDone(request, kRefusedRequestCode);
        return;
    }
    PostCurlStarted(request);
    runningList_.push_back(request);
}
