/*
 * Connects libcurl's C callbacks to the virtual handlers of a request. Each callback casts curl's
 * user pointer back to the request and runs the handler under the stream lock, but only while the
 * request is active. Received and sent byte counts pile up and go to the main thread as throttled
 * progress notices. PostRemainingProgress flushes what is left once the transfer ends.
 */
#include "http/CurlBase.h"

#include "http/CurlListener.h"
#include "http/CurlWorkshop.h"
#include "platform/TickCount.h"
#include "thread/CriticalLockGuard.h"
#include "thread/RefPtr.h"

namespace {

// A received-bytes notice becomes due once more than this many ms have passed since the last
// notice, or once kRecvProgressBytes wait, whichever comes first.
constexpr std::uint32_t kRecvProgressIntervalMs = 10;
// Sent-bytes notices are due by time only, at most about every 100 ms; there is no byte threshold.
constexpr std::uint32_t kSendProgressIntervalMs = 100;

}  // namespace

// Keeps a share of the listener's lifetime flag beside the raw pointer, so Listener() can tell
// when the listener is gone; with no listener both stay null.
CCurlBase::CCurlBase(CCurlWorkshop* workshop, CurlListener* listener)
    : listener_(listener),
      listenerAlive_(listener != nullptr ? listener->Lifetime() : nullptr),
      workshop_(workshop)
{
}

CCurlBase::~CCurlBase()
{
    CleanupEasy();
}

CURL* CCurlBase::InitEasy()
{
    // A second InitEasy keeps the same handle and only clears the options set on it, so the owner
    // must set every option again.
    if (easy_ != nullptr) {
        curl_easy_reset(easy_);
    } else {
        easy_ = curl_easy_init();
    }
    return easy_;
}

void CCurlBase::CleanupEasy()
{
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
}

CurlListener* CCurlBase::Listener() const
{
    // Both the flag pointer and its true value are required; ~CurlListener sets the flag false,
    // and from then on this returns null.
    return listenerAlive_ && *listenerAlive_ ? listener_ : nullptr;
}

std::uint64_t CCurlBase::BodyBytesTaken() const
{
    CCriticalLockGuard guard(&streamLock_);
    return bodyBytesTaken_;
}

template <typename Call>
std::size_t CCurlBase::CallWhileActive(Call call)
{
    // The lock makes a callback and CloseStreams exclude each other. An inactive request gets 0,
    // which ends a curl write or header transfer and ends an upload in the read callback.
    CCriticalLockGuard guard(&streamLock_);
    return IsActive() ? call() : 0;
}

std::size_t CCurlBase::HeaderCallback(char* data, std::size_t size, std::size_t count, void* request)
{
    auto* self = static_cast<CCurlBase*>(request);
    // A null user pointer returns 0, which curl treats as an abort.
    if (self == nullptr) {
        return 0;
    }
    return self->CallWhileActive([&] { return self->OnRecieveHeader(data, size * count); });
}

std::size_t CCurlBase::WriteCallback(char* data, std::size_t size, std::size_t count, void* request)
{
    auto* self = static_cast<CCurlBase*>(request);
    if (self == nullptr) {
        return 0;
    }
    // Keeps the request alive for the rest of the callback, even if every other owner drops it
    // meanwhile.
    const CRefPtr<CCurlBase> hold(self);
    const std::size_t taken = self->CallWhileActive([&] {
        const std::size_t written = self->OnRecieveBody(data, size * count);
        // Counted under the stream lock so BodyBytesTaken reads a consistent value.
        self->bodyBytesTaken_ += written;
        return written;
    });
    // A refused or inactive call posts no progress; curl ends the transfer on the short count.
    if (taken == 0) {
        return 0;
    }
    self->pendingBytes_ += taken;
    // Unsigned tick subtraction stays correct across wraparound. Example: a 300 KiB chunk 4 ms
    // after the last notice, with 800 KiB already pending, makes 1.1 MiB ≥ 1 MiB, so it is due.
    const bool due = platform::GetTickCount() - self->lastNotifyTick_ > kRecvProgressIntervalMs ||
                     self->pendingBytes_ >= kRecvProgressBytes;
    // When notices are off or none is due, the bytes stay in pendingBytes_ for a later notice.
    if (!self->notifyProgress_ || !due) {
        return taken;
    }
    // lastNotifyTick_ is shared by receive and send notices, so a notice of either kind restarts
    // both intervals.
    self->lastNotifyTick_ = platform::GetTickCount();
    self->PostReceived();
    return taken;
}

std::size_t CCurlBase::ReadCallback(char* buffer, std::size_t size, std::size_t count, void* request)
{
    auto* self = static_cast<CCurlBase*>(request);
    if (self == nullptr) {
        return 0;
    }
    const CRefPtr<CCurlBase> hold(self);
    const std::size_t given = self->CallWhileActive([&] { return self->OnSendBody(buffer, size * count); });
    // Added even when 0 bytes were given; PostSent skips a zero total.
    self->pendingSentBytes_ += given;
    if (self->notifyProgress_ && platform::GetTickCount() - self->lastNotifyTick_ > kSendProgressIntervalMs) {
        self->lastNotifyTick_ = platform::GetTickCount();
        self->PostSent();
    }
    return given;
}

void CCurlBase::PostReceived()
{
    // A notice is never posted for zero bytes.
    if (pendingBytes_ == 0) {
        return;
    }
    // The same amount goes to the workshop's speed counter. The reset below makes each notice
    // count only bytes not reported yet.
    PostCurlRecvProgress(CRefPtr<CCurlBase>(this), static_cast<std::uint32_t>(pendingBytes_));
    if (workshop_ != nullptr) {
        workshop_->SpeedCenter().AddDownloadSize(pendingBytes_);
    }
    pendingBytes_ = 0;
}

void CCurlBase::PostSent()
{
    if (pendingSentBytes_ == 0) {
        return;
    }
    PostCurlSendProgress(CRefPtr<CCurlBase>(this), static_cast<std::uint32_t>(pendingSentBytes_));
    pendingSentBytes_ = 0;
}

void CCurlBase::PostRemainingProgress()
{
    // Follows the same switch as the regular notices; with notices on, it flushes both directions
    // so the notices add up to the full transfer.
    if (!notifyProgress_) {
        return;
    }
    PostReceived();
    PostSent();
}
