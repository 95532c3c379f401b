/*
 * Runs one HTTP command, a GET or a POST with a buffered body, falling back across targets, and
 * delivers its answer through a completion posted to the main thread. Get or Post reorders the
 * URLs with CommonUtils::HttpsFirst and lists the command with the manager. Each attempt builds a
 * fresh CCurlHttp whose answer goes into a size-capped buffer. Done then chooses between retrying
 * the same URL, moving to the next URL, trying addresses resolved earlier, starting a DNS lookup
 * of the first URL's host, or finishing. A lookup runs on dnsThread_ and comes back through
 * cmd_dns_result_callback, which finds the command among the manager's requests before handing it
 * the addresses.
 */
#include "http/HttpCommand.h"

#include <cstdint>
#include <memory>

#include "core/IBufferStream.h"
#include "core/OBufferStream.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "platform/TickCount.h"
#include "thread/MainThreadDispatcher.h"
#include "thread/MainThreadTask.h"
#include "util/CommonUtils.h"
#include "text/StringUtils.h"

namespace {

// "1.2.3.4" and anything shorter cannot be an address worth trying.
constexpr std::size_t kShortestAcceptedAddress = 8;

std::uint64_t AddressOf(const void* command)
{
    // The command's address, used only as an id in log lines.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(command));
}

// The command behind a lookup result, when it is still listed and still waits for that lookup.
CHttpCommand* WaitingCommand(void* command)
{
    // The pointer is only compared until it is found among the manager's live requests, so a
    // command destroyed since the lookup began is never dereferenced. A listed command that no
    // longer awaits a lookup is ignored too.
    CHttpMgr* mgr = CommandHttpMgr();
    if (command == nullptr || mgr == nullptr) {
        return nullptr;
    }
    for (CHttpBase* request : mgr->Requests()) {
        if (static_cast<void*>(request) != command) {
            continue;
        }
        auto* listed = dynamic_cast<CHttpCommand*>(request);
        return listed != nullptr && listed->IsAwaitingLookup() ? listed : nullptr;
    }
    return nullptr;
}

void cmd_dns_result_callback(int code, void* command, const std::string& domain, const std::string& ipListText)
{
    const std::wstring wideDomain = Utf8ToWide(domain);
    const std::wstring wideList = Utf8ToWide(ipListText);
    // Code 0 with an empty list, meaning an answer of aliases only, is logged as a failure;
    // OnDNSResult then finds no usable address.
    if (code != 0 || ipListText.empty()) {
        VN_INFO(L"cmd_dns_result_callback 失败 code:%d, domain:%s ,id:0x%I64x", code, wideDomain.c_str(),
                AddressOf(command));
    } else {
        VN_INFO(L"cmd_dns_result_callback 解析成功 code:%d, domain:%s, ip_list:%s, id:0x%I64x", 0,
                wideDomain.c_str(), wideList.c_str(), AddressOf(command));
    }
    CHttpCommand* waiting = WaitingCommand(command);
    if (waiting == nullptr) {
        VN_ERRO(L"DNS回调失效 找不到相关任务 id:0x%I64x %s", AddressOf(command), wideDomain.c_str());
        return;
    }
    waiting->OnDNSResult(wideDomain, wideList);
}

}  // namespace

// Bound to the transport at each submission, so that a command never keeps a manager it is not
// listed in, even across a restart of the transport.
CHttpCommand::CHttpCommand() : CHttpBase(nullptr, nullptr)
{
    idleTimeout_ = kIdleTimeoutMs;
}

CHttpCommand::~CHttpCommand()
{
    CHttpCommand::Stop();
}

bool CHttpCommand::IsBusy() const
{
    // Listed also covers the waits between attempts and for a lookup.
    return started_ || mgr_ != nullptr;
}

bool CHttpCommand::AddUrl(const std::wstring& url)
{
    if (IsBusy()) {
        return false;
    }
    // Refused while busy, because Done pops and clears urls_ during a run.
    urls_.push_back(url);
    return true;
}

bool CHttpCommand::Get(const std::wstring& url, void* userData, Completion completion)
{
    if (!Submit(url, userData, completion)) {
        return false;
    }
    // Resubmit only lists the command; no transfer exists until Start builds one.
    method_ = kMethodGet;
    Resubmit();
    return true;
}

bool CHttpCommand::Post(const std::string& body, const std::wstring& url, Completion completion)
{
    if (!Submit(url, nullptr, completion)) {
        return false;
    }
    body_ = body;
    // body_ is kept so that each later attempt can build its source from it again.
    bodySize_ = body.size();
    method_ = kMethodPost;
    Resubmit();
    return true;
}

bool CHttpCommand::Submit(const std::wstring& url, void* userData, Completion completion)
{
    if (IsBusy() || CommandHttpMgr() == nullptr || CommandWorkshop() == nullptr) {
        return false;
    }
    // A URL of two characters or fewer is ignored, so Get with an empty URL uses only the URLs
    // from AddUrl. With none at all, Submit fails.
    if (url.size() > 2) {
        urls_.push_back(url);
    }
    if (urls_.empty()) {
        return false;
    }
    userData_ = userData;
    completion_ = completion;
    // formFields_ is cleared by CHttpBase::Stop after every attempt, so the fields are saved here
    // and Prepare restores them each time.
    form_ = formFields_;
    const auto ordered = CommonUtils::HttpsFirst({urls_.begin(), urls_.end()});
    urls_.assign(ordered.begin(), ordered.end());
    // dnsUrl_ is the first URL after reordering. Its host is what a lookup resolves and its port
    // is what resolved addresses are pinned with. An IPv4-literal host clears it, so such a
    // command never looks up or tries addresses.
    dnsUrl_ = GetUrl();
    ipListInUse_ = false;
    if (CommonUtils::IsIPv4Literal(CommonUtils::UrlHost(dnsUrl_))) {
        dnsUrl_.clear();
    }
    return true;
}

void CHttpCommand::SetAnswerCheck(std::uint32_t maxBytes, AnswerCheck check)
{
    maxAnswerBytes_ = maxBytes;
    answerCheck_ = std::move(check);
}

void CHttpCommand::Reset()
{
    // Unlike Finish, this posts no completion.
    Stop();
    urls_.clear();
    ipList_.clear();
    ipListInUse_ = false;
    attempts_ = 0;
    retryWaiting_ = false;
}

void CHttpCommand::Resubmit()
{
    // Clears the statistics so that Classify judges only the coming attempt, and rebinds to the
    // current transport, which may have restarted.
    result_.reset();
    mgr_ = CommandHttpMgr();
    workshop_ = CommandWorkshop();
    if (mgr_ != nullptr) {
        mgr_->Add(this);
    }
}

void CHttpCommand::RetryLater()
{
    // The wait is marked before listing, so the manager already sees IsRetryWaiting when the
    // command arrives.
    BeginRetryWait();
    Resubmit();
}

std::wstring CHttpCommand::GetUrl() const
{
    if (!urls_.empty()) {
        return urls_.front();
    }
    // Once the URLs are used up and addresses are queued, attempts reuse dnsUrl_ with the
    // connection pinned; with neither, the URL is empty.
    return ipList_.empty() ? std::wstring() : dnsUrl_;
}

bool CHttpCommand::Prepare()
{
    if (urls_.empty() && !dnsUrl_.empty() && !ipList_.empty()) {
        VN_INFO(L"CHttpCommand setip %s %s", GetUrl().c_str(), ipList_.front().c_str());
        SetIp(std::wstring(), ipList_.front(), static_cast<std::uint16_t>(CommonUtils::UrlPort(dnsUrl_)));
    } else if (!pinnedAddresses_.empty()) {
        // An address of an earlier sequence must not capture the URLs of this one.
        SetIp(std::wstring(), std::wstring(), 0);
    }
    formFields_ = form_;
    return CHttpBase::Prepare();
}

std::uint64_t CHttpCommand::Start()
{
    // A second Start while started reports success without a new attempt, where CHttpBase::Start
    // would report kUserAlreadyStarted.
    if (started_) {
        return MakeResultPair(kResultOk, 0);
    }
    // The earlier attempt's transfer is released, counting its unreported bytes, before a fresh
    // CCurlHttp is bound to the current workshop and manager.
    ReleaseCurl();
    curl_ = new CCurlHttp(workshop_, mgr_);
    // The sink caps the answer at maxAnswerBytes_; JudgeAnswer refuses an answer that overflowed
    // it.
    curl_->SetSink(std::make_unique<OBufferStream>(maxAnswerBytes_));
    if (method_ == kMethodPost && !body_.empty()) {
        curl_->SetSource(std::make_unique<IBufferStream>(body_.data(), static_cast<std::uint32_t>(body_.size()), true));
    }
    return CHttpBase::Start();
}

bool CHttpCommand::Stop()
{
    // Ends a running lookup, forcibly after 100 ms. Clearing awaitingLookup_ makes any result
    // still posted find no waiting command.
    dnsThread_.DestroyThread(100);
    awaitingLookup_ = false;
    return CHttpBase::Stop();
}

void CHttpCommand::OnTransportShutdown()
{
    // The base class drops the manager and workshop first, so Finish's Stop touches neither, and
    // the user still gets a completion with kUserTransportStopped.
    CHttpBase::OnTransportShutdown();
    Finish(kResultUser, kUserTransportStopped, std::string());
}

void CHttpCommand::OnHeader(std::int32_t status, const ProtoValue& headers)
{
    CHttpBase::OnHeader(status, headers);
    // Any header is a sign of life for the idle time-out. Each status overwrites the stored http
    // code, so the last response's status is what Classify sees.
    MarkActive();
    StoreResultCode(L"http", status);
}

void CHttpCommand::StoreResultCode(const wchar_t* typeName, std::int32_t code)
{
    result_[typeName][L"code"] = code;
}

std::string CHttpCommand::ResponseBody() const
{
    const auto* sink = curl_ ? dynamic_cast<const OBufferStream*>(curl_->Sink()) : nullptr;
    if (sink == nullptr || sink->Length() == 0) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(sink->Data()), sink->Length());
}

void CHttpCommand::Done(std::int32_t type, std::int32_t code)
{
    // Read before any Stop below releases curl_; it is used only in the log line of a URL switch.
    const std::wstring ip = curl_ ? AnsiToWide(curl_->PrimaryIp()) : std::wstring();
    // Only a transfer the workshop has finished leaves its sink alone; after an idle time-out
    // the transfer may still be writing.
    const bool transferEnded = type == kResultCurl;
    if (transferEnded) {
        StoreResultCode(L"curl", code);
        const OBaseStream* sink = curl_ ? curl_->Sink() : nullptr;
        if (sink != nullptr && (sink->LastError() != 0 || sink->LastErrorKind() != 0)) {
            if (const wchar_t* kindName = ResultTypeName(sink->LastErrorKind())) {
                StoreResultCode(kindName, sink->LastError());
            }
        }
        const std::uint64_t classified = Classify();
        type = ResultPairType(classified);
        code = ResultPairCode(classified);
        if (type == kResultCurl && code == CURLE_PEER_FAILED_VERIFICATION) {
            VN_INFO(L"ssl 验证失败:%s", GetUrl().c_str());
        }
    }
    // A response refused by JudgeAnswer is dropped, so the completion never carries an answer that
    // failed the size cap or the check.
    std::string response = transferEnded ? ResponseBody() : std::string();
    if (transferEnded) {
        const std::uint64_t judged = JudgeAnswer(type, response);
        if (judged != MakeResultPair(kResultOk, 0)) {
            type = ResultPairType(judged);
            code = ResultPairCode(judged);
            response.clear();
        }
    }

    // Only a curl error or an idle time-out repeats the same target. Refused answers and HTTP
    // errors can still move on to another URL or address.
    const bool retryable = (type == kResultCurl && code != 0) || (type == kResultUser && code == kUserIdleTimeout);
    const bool refused = type == kResultUser && (code == kUserAnswerTooLarge || code == kUserAnswerRefused);
    const bool failed = retryable || refused || (type == kResultHttp && code != 0);
    // Each target in a list gets a limit of 1, and a lone URL gets maxAttempts_. Since Start
    // counts first, a lone URL failing with curl 28 retries at counts 1 and 2 and moves on at 3,
    // so it is tried three times.
    const std::int32_t limit = urls_.size() <= 1 && ipList_.empty() ? maxAttempts_ : 1;

    if (attempts_ <= limit && retryable) {
        Stop();
        VN_ERRO(L"CHttpCommand::Done() 重试.... type:%d code:%d  url:%s ", type, code, GetUrl().c_str());
        RetryLater();
        return;
    }
    // Moving on resets the count, and the failed URL is dropped for good.
    if (urls_.size() > 1 && failed) {
        Stop();
        attempts_ = 0;
        const std::wstring oldUrl = GetUrl();
        urls_.pop_front();
        VN_INFO(L"CHttpCommand::Done() type:%d code:%d  url:%s ip:%s 连接失败，尝试使用备用地址:%s", type, code,
                oldUrl.c_str(), ip.c_str(), GetUrl().c_str());
        RetryLater();
        return;
    }
    // The address just tried sits at the front, so it is dropped whatever the outcome.
    if (ipListInUse_ && !ipList_.empty()) {
        ipList_.pop_front();
    }
    // Addresses come only from a lookup of dnsUrl_'s host. Once they run out with ipListInUse_
    // set, no second lookup starts and the failure finishes the command; a lookup that cannot
    // start finishes it too.
    if (!dnsUrl_.empty() && failed) {
        if (!ipList_.empty()) {
            Stop();
            attempts_ = 0;
            // With urls_ empty, GetUrl returns dnsUrl_ and Prepare pins the next address.
            urls_.clear();
            VN_INFO(L"CHttpCommand::Done() 重试ip列表.... type:%d code:%d  url:%s", type, code, GetUrl().c_str());
            ipListInUse_ = true;
            RetryLater();
            return;
        }
        if (!ipListInUse_) {
            attempts_ = 0;
            VN_INFO(L"CHttpDownloadFileFile::Done() 开始重试DNS解析.... type:%d code:%d  url:%s ", type, code,
                    dnsUrl_.c_str());
            if (StartLookup()) {
                return;
            }
        }
    }
    Finish(type, code, response);
}

std::uint64_t CHttpCommand::JudgeAnswer(std::int32_t type, const std::string& response) const
{
    const auto* sink = curl_ ? dynamic_cast<const OBufferStream*>(curl_->Sink()) : nullptr;
    // Overflow is checked whatever the type, and the answer check runs only on success. An answer
    // past the cap gives (kResultUser, kUserAnswerTooLarge) even with HTTP 200.
    if (sink != nullptr && sink->Overflowed()) {
        VN_ERRO(L"CHttpCommand answer of %s is longer than %u bytes, refused", GetUrl().c_str(), maxAnswerBytes_);
        return MakeResultPair(kResultUser, kUserAnswerTooLarge);
    }
    if (type == kResultOk && answerCheck_ && !answerCheck_(response)) {
        VN_ERRO(L"CHttpCommand answer of %s refused", GetUrl().c_str());
        return MakeResultPair(kResultUser, kUserAnswerRefused);
    }
    return MakeResultPair(kResultOk, 0);
}

bool CHttpCommand::StartLookup()
{
    // The command stays started and listed, keeping its running slot, until the answer.
    if (!dnsThread_.StartLookup(WideToUtf8(CommonUtils::UrlHost(dnsUrl_)), this, cmd_dns_result_callback)) {
        return false;
    }
    // awaitingLookup_ is what lets WaitingCommand accept this lookup's result.
    awaitingLookup_ = true;
    BeginRetryWait();
    return true;
}

void CHttpCommand::Finish(std::int32_t type, std::int32_t code, const std::string& response)
{
    // Stop delists the command and clears started_, so IsBusy is false by the time the posted
    // completion runs and the completion may submit again.
    Stop();
    if (type != kResultOk) {
        VN_ERRO(L"CHttpCommand::Done() type:%d code:%d  url:%s ", type, code, GetUrl().c_str());
    }
    urls_.clear();
    ipList_.clear();
    attempts_ = 0;
    PostCompletion(response, type, code);
}

void CHttpCommand::PostCompletion(const std::string& response, std::int32_t type, std::int32_t code) const
{
    // Without a completion the result is dropped. The completion always runs later from the main
    // thread's queue, never from inside Done.
    if (completion_ == nullptr) {
        return;
    }
    using CompletionTask = MainThreadTask4<void*, void*, std::string, const std::string&, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t>;
    PostToMainThread(RunTask, new CompletionTask(completion_, userData_, response, type, code));
}

void CHttpCommand::OnDNSResult(const std::wstring& domain, const std::wstring& ipListText)
{
    // result_ still holds the failure recorded before the lookup, because only Resubmit resets it;
    // it becomes the completion's result if no address is usable.
    Stop();
    const std::uint64_t classified = Classify();
    const std::int32_t type = ResultPairType(classified);
    const std::int32_t code = ResultPairCode(classified);
    urls_.clear();
    ipList_.clear();
    // Without dnsUrl_ there is nothing to pin addresses to, so the earlier result is reported as
    // it stands.
    if (dnsUrl_.empty()) {
        VN_INFO(L"CHttpCommand::OnDNSResult() 状态不对，忽略 type:%d code:%d  url:%s ", type, code, GetUrl().c_str());
        PostCompletion(std::string(), type, code);
        return;
    }
    for (const std::wstring& address : SplitSemicolon(ipListText)) {
        if (address.size() >= kShortestAcceptedAddress) {
            ipList_.push_back(address);
        }
    }
    if (!domain.empty() && !ipList_.empty()) {
        // The addresses then go through Done's usual path with one attempt each, and once they are
        // used up no further lookup starts.
        attempts_ = 0;
        VN_INFO(L"CHttpDownloadFile::Done() 重试DNS解析到的ip列表.... type:%d code:%d  url:%s ", type, code,
                GetUrl().c_str());
        ipListInUse_ = true;
        RetryLater();
        return;
    }
    VN_INFO(L"CHttpCommand::OnDNSResult() 解析DNS失败 type:%d code:%d  url:%s ", type, code, GetUrl().c_str());
    PostCompletion(std::string(), type, code);
}
