#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "thread/CriticalLock.h"
#include "thread/RefThreadSafeBase.h"

class CCurlWorkshop;
class CurlListener;

// One HTTP transfer through libcurl, shared by its owner, the workshop that runs it and the
// notifications posted about it. The curl callbacks run on the workshop's worker thread; the
// owner prepares the easy handle on the main thread before handing the request over.
class CCurlBase : public CRefThreadSafeBase<CCurlBase> {
public:
    CCurlBase(const CCurlBase&) = delete;
    CCurlBase& operator=(const CCurlBase&) = delete;
    virtual ~CCurlBase();

    // A progress notice of received bytes goes out at most every 10 ms, or as soon as this many
    // bytes wait: at loopback speed 10 ms are several download blocks, and the engine completes
    // (and checks) each block of a longer request when a notice reports its last byte.
    static constexpr std::uint64_t kRecvProgressBytes = 1 << 20;

    // curl's header, write and read functions; the user pointer is the request.
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* request);
    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t count, void* request);
    static std::size_t ReadCallback(char* buffer, std::size_t size, std::size_t count, void* request);

    CURL* Easy() const { return easy_; }
    // Creates the easy handle, or resets the existing one to curl's defaults.
    CURL* InitEasy();
    void CleanupEasy();

    // Main thread; null once the listener is gone.
    CurlListener* Listener() const;
    CCurlWorkshop* Workshop() const { return workshop_; }

    bool IsActive() const { return active_.load(); }
    // Main thread: every later callback refuses its data. Streams are closed separately.
    void Deactivate() { active_.store(false); }

    void SetNotifyProgress(bool notify) { notifyProgress_ = notify; }
    bool NotifiesProgress() const { return notifyProgress_; }
    // The body bytes the sink has taken so far; final once the request is deactivated and its
    // streams are closed.
    std::uint64_t BodyBytesTaken() const;
    // Worker thread, once curl has finished the transfer and before its end is posted: the
    // bytes since the last notices, so that the notices add up to the whole body.
    void PostRemainingProgress();

    // Closes the sink and the source; waits for a callback that is using them to finish.
    virtual void CloseStreams() = 0;

protected:
    CCurlBase(CCurlWorkshop* workshop, CurlListener* listener);

    // Worker thread, with the stream lock held and the request active.
    virtual std::size_t OnRecieveHeader(const char* data, std::size_t length) = 0;
    virtual std::size_t OnRecieveBody(const char* data, std::size_t length) = 0;
    virtual std::size_t OnSendBody(char* buffer, std::size_t length) = 0;

    // Guards the streams and what the main thread may read while the transfer runs.
    CCriticalLock& StreamLock() const { return streamLock_; }

private:
    // Runs `call` under the stream lock while the request is active; 0 otherwise.
    template <typename Call>
    std::size_t CallWhileActive(Call call);
    // Worker thread: notices of the bytes since the last one, if any.
    void PostReceived();
    void PostSent();

    CURL* easy_ = nullptr;
    CurlListener* listener_;
    std::shared_ptr<const bool> listenerAlive_;
    std::atomic<bool> active_{true};
    CCurlWorkshop* workshop_;
    bool notifyProgress_ = false;
    std::uint64_t pendingBytes_ = 0;
    // Guarded by the stream lock.
    std::uint64_t bodyBytesTaken_ = 0;
    std::uint64_t pendingSentBytes_ = 0;
    std::uint32_t lastNotifyTick_ = 0;
    mutable CCriticalLock streamLock_;
};
