#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "http/DNSThread.h"
#include "http/HttpBase.h"

// A small request on the command transport whose whole answer is wanted in memory. It hides
// failures from its user: it retries the same URL, moves on to the backup URLs, and when the
// servers cannot be reached it resolves the first URL's host itself and tries each address it
// gets, pinned. Exactly one completion reports the outcome, posted to the main thread. Main
// thread only.
class CHttpCommand : public CHttpBase {
public:
    // The response body as received (empty after an HTTP error or a failed name lookup), and
    // the result pair.
    using Completion = void (*)(void* userData, const std::string& response, std::int32_t type, std::int32_t code);

    // Judges a whole answer before it counts as one; true accepts it.
    using AnswerCheck = std::function<bool(const std::string& response)>;

    static constexpr std::uint32_t kIdleTimeoutMs = 20000;

    CHttpCommand();
    ~CHttpCommand() override;

    // Queues a URL to be tried by the next Get or Post, before the one that call names. False
    // while the command runs, waits for a retry or for its name lookup.
    bool AddUrl(const std::wstring& url);
    // False, and nothing queued, while the command is busy (as for AddUrl), when it has no URL
    // at all or when the command transport is not running. The https URLs are tried first.
    bool Get(const std::wstring& url, void* userData, Completion completion);
    // As Get with a POST of `body` and of the form fields added before (sent with every attempt).
    bool Post(const std::string& body, const std::wstring& url, Completion completion);
    // From the next Get or Post on: an answer longer than `maxBytes` is cut off as soon as it
    // passes them, and an answer `check` refuses is not delivered; either fails like an
    // unreachable server, so the command goes on to its next URL or address (a lying path must
    // not stop the fallbacks that may reach an honest one).
    void SetAnswerCheck(std::uint32_t maxBytes, AnswerCheck check);
    // Abandons whatever the command does, lookup included, and forgets its URLs and addresses;
    // no completion follows. The command can be submitted again.
    void Reset();

    std::wstring GetUrl() const override;
    bool Prepare() override;
    std::uint64_t Start() override;
    // Ends a running name lookup (waiting up to 100 ms for it), then the attempt.
    bool Stop() override;
    void Done(std::int32_t type, std::int32_t code) override;
    void OnHeader(std::int32_t status, const ProtoValue& headers) override;
    // Ends the command with (3, kUserTransportStopped) and its completion.
    void OnTransportShutdown() override;

    // The answer of the command's own name lookup: addresses joined by ";".
    void OnDNSResult(const std::wstring& domain, const std::wstring& ipListText);
    bool IsAwaitingLookup() const { return awaitingLookup_; }

private:
    bool IsBusy() const;
    bool Submit(const std::wstring& url, void* userData, Completion completion);
    void Resubmit();
    void RetryLater();
    // Starts the lookup of dnsUrl's host; false when none could start.
    bool StartLookup();
    void Finish(std::int32_t type, std::int32_t code, const std::string& response);
    void PostCompletion(const std::string& response, std::int32_t type, std::int32_t code) const;
    void StoreResultCode(const wchar_t* typeName, std::int32_t code);
    std::string ResponseBody() const;
    // kResultOk, or the pair that refuses the answer of a finished transfer.
    std::uint64_t JudgeAnswer(std::int32_t type, const std::string& response) const;

    Completion completion_ = nullptr;
    void* userData_ = nullptr;
    std::string body_;
    std::deque<std::wstring> urls_;
    std::wstring dnsUrl_;
    std::deque<std::wstring> ipList_;
    bool ipListInUse_ = false;
    bool awaitingLookup_ = false;
    // Stop() clears the base's form after each attempt; every attempt sends this copy again.
    std::vector<std::pair<std::string, std::string>> form_;
    CDNSThread dnsThread_;
    std::uint32_t maxAnswerBytes_ = UINT32_MAX;
    AnswerCheck answerCheck_;
};
