#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ProtoValue.h"
#include "http/CurlHttp.h"
#include "thread/RefPtr.h"

class CCurlWorkshop;
class CHttpMgr;

// What one logical HTTP request keeps across its attempts, and the options of each attempt.
// A subclass creates a fresh CCurlHttp per attempt in its Start() (bound to Workshop() and
// Manager()), attaches its streams, calls this Start(), and decides in Done() what a finished
// attempt means.
//
// A request is owned by whoever created it (the update module's or the download log's command,
// the download task's peer); its manager only lists it, so the owner stops it, or lets the
// destructor do so, before it goes. Only the main thread may call it: the workshop's thread
// reaches an attempt through its CCurlHttp alone and answers through posted notices.
class CHttpBase {
public:
    static constexpr const char* kUserAgent = "HTTP-TVVN-1.0";
    static constexpr std::int32_t kMethodGet = 1;
    static constexpr std::int32_t kMethodPost = 2;
    static constexpr std::uint32_t kRetryDelayMs = 500;

    CHttpBase(CCurlWorkshop* workshop, CHttpMgr* mgr);
    CHttpBase(const CHttpBase&) = delete;
    CHttpBase& operator=(const CHttpBase&) = delete;
    virtual ~CHttpBase();

    // The URL of the next attempt.
    virtual std::wstring GetUrl() const { return url_; }
    // Sends every connection of later attempts to ip:port, whatever the URL names; an empty ip
    // removes the pin. `host` is not used.
    virtual void SetIp(const std::wstring& host, const std::wstring& ip, std::uint16_t port);
    // More than kRetryDelayMs since BeginRetryWait.
    virtual bool IsRetryDue() const;
    virtual bool Prepare();
    // A packed result pair (ResultPair.h).
    virtual std::uint64_t Start();
    virtual bool Stop();
    virtual void OnStarted();
    virtual void OnCancelled() {}
    virtual void Done(std::int32_t type, std::int32_t code) = 0;
    virtual void OnHeader(std::int32_t status, const ProtoValue& headers);
    virtual void OnData(std::int64_t bytes) { static_cast<void>(bytes); }
    // A progress notice of received body bytes: counted, then handed to OnData, which may
    // destroy this request's owner (nothing touches it afterwards).
    void OnBodyProgress(std::uint32_t bytes);

    // Sent with the next attempt only.
    void AddHeaderLine(const std::string& line) { headerLines_.push_back(line); }
    void AddFormField(const std::string& name, const std::string& value) { formFields_.emplace_back(name, value); }
    void ClearFormFields() { formFields_.clear(); }

    // Ends the attempt's transfer. Body bytes its sink took that no notice has reported yet go
    // to OnData first (notices still queued for a released transfer are dropped), so that a
    // withdrawn or cancelled attempt still counts every byte it wrote.
    void ReleaseCurl();
    // The URL with the query appended.
    std::wstring BuildUrl() const;
    // The result statistics as one packed pair: sys, then user, then an HTTP error, then curl.
    std::uint64_t Classify() const;

    void SetUrl(const std::wstring& url) { url_ = url; }
    void SetQuery(const std::wstring& query) { query_ = query; }
    void SetMethod(std::int32_t method) { method_ = method; }
    // Both ends inclusive; [0, 0] is the whole resource and [a, 0] everything from a.
    void SetRange(std::uint64_t start, std::uint64_t end);
    void SetBodySize(std::uint64_t bytes) { bodySize_ = bytes; }
    void SetPriority(std::int32_t priority) { priority_ = priority; }
    void SetVerifyHost(bool verify) { verifyHost_ = verify; }
    void SetConnectTimeout(std::int32_t seconds) { connectTimeout_ = seconds; }
    void SetIdleTimeout(std::uint32_t milliseconds) { idleTimeout_ = milliseconds; }
    void BeginRetryWait();

    CCurlHttp* Curl() const { return curl_.Get(); }
    CHttpMgr* Manager() const { return mgr_; }
    CCurlWorkshop* Workshop() const { return workshop_; }
    const std::vector<std::string>& PinnedAddresses() const { return pinnedAddresses_; }
    const ProtoValue& Result() const { return result_; }
    std::int32_t Attempts() const { return attempts_; }
    bool IsRedirected() const { return redirected_; }

    // The manager's bookkeeping.
    std::uint64_t Id() const { return id_; }
    void SetId(std::uint64_t id) { id_ = id; }
    std::int32_t Priority() const { return priority_; }
    bool IsStarted() const { return started_; }
    bool IsCountedRunning() const { return countedRunning_; }
    void SetCountedRunning(bool counted) { countedRunning_ = counted; }
    bool IsRetryWaiting() const { return retryWaiting_; }
    void EndRetryWait() { retryWaiting_ = false; }
    // The tick of the last sign of life; none until the workshop has started the attempt.
    std::optional<std::uint32_t> LastActive() const { return lastActive_; }
    void MarkActive();
    void ClearLastActive() { lastActive_.reset(); }
    std::uint32_t IdleTimeout() const { return idleTimeout_; }
    // The transport shuts down while the request is listed: the attempt ends without a word to
    // the workshop or the manager (both are going away), and the request keeps neither. A
    // subclass that owes its user an answer gives it here.
    virtual void OnTransportShutdown();

protected:
    CRefPtr<CCurlHttp> curl_;
    CHttpMgr* mgr_;
    CCurlWorkshop* workshop_;
    std::vector<std::string> headerLines_;
    std::vector<std::string> pinnedAddresses_;
    std::vector<std::pair<std::string, std::string>> formFields_;
    bool started_ = false;
    std::wstring url_;
    std::wstring query_;
    std::uint64_t id_ = 0;
    std::int32_t method_ = kMethodGet;
    std::uint64_t rangeStart_ = 0;
    std::uint64_t rangeEnd_ = 0;
    std::uint64_t bodySize_ = 0;
    std::int32_t attempts_ = 0;
    bool countedRunning_ = false;
    ProtoValue result_;
    std::int32_t maxAttempts_ = 2;
    std::int32_t connectTimeout_ = 5;
    bool retryWaiting_ = false;
    std::uint32_t retryTick_ = 0;
    std::int32_t priority_ = 0;
    bool verifyHost_ = false;
    // Not a tick value of 0 meaning none: the 32-bit tick count passes 0 every 49.7 days.
    std::optional<std::uint32_t> lastActive_;
    std::uint32_t idleTimeout_ = 0;
    bool redirected_ = false;

private:
    // Body bytes of the current attempt that reached OnData.
    std::uint64_t reportedBodyBytes_ = 0;

    bool HasInvertedRange() const { return rangeEnd_ != 0 && rangeEnd_ < rangeStart_; }
    std::string RangeText() const;
};
