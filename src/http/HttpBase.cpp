/*
 * Turns the options that a request collected on the main thread into one configured curl easy
 * handle per attempt, and hands that handle to the workshop. Prepare writes every option, Start
 * counts the attempt and submits it, and Stop withdraws the attempt, releases its CCurlHttp and
 * delists the request from its manager. ReleaseCurl squares the body bytes the sink took with
 * those already reported through OnBodyProgress. Classify condenses the statistics that subclasses
 * write into result_ into one packed result pair.
 */
#include "http/HttpBase.h"

#include "http/CurlWorkshop.h"
#include "http/HttpMgr.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "platform/TickCount.h"
#include "text/Format.h"
#include "text/StringUtils.h"

namespace {

// curl's own command-line tool reads in chunks of this size; the library's default of 16 KiB
// costs a fifth more calls for a large body.
constexpr long kReceiveBufferBytes = 102400;
constexpr const char* kAllowedProtocols = "http,https";

// Reads result[typeName]["code"] as an integer. A missing entry, a non-object entry or an entry
// without a code all give 0, which Classify reads as no error of that kind.
std::int64_t CodeOf(const ProtoValue& result, const wchar_t* typeName)
{
    if (!result.has(typeName)) {
        return 0;
    }
    const ProtoValue& entry = result.get(typeName);
    if (entry.type() != ProtoValue::kObject || !entry.has(L"code")) {
        return 0;
    }
    return entry.get(L"code").integer();
}

}  // namespace

CHttpBase::CHttpBase(CCurlWorkshop* workshop, CHttpMgr* mgr) : mgr_(mgr), workshop_(workshop) {}

CHttpBase::~CHttpBase()
{
    CHttpBase::Stop();
}

void CHttpBase::SetIp(const std::wstring& host, const std::wstring& ip, std::uint16_t port)
{
    static_cast<void>(host);
    pinnedAddresses_.clear();
    if (ip.empty()) {
        return;
    }
    VN_INFO(L"设置ip%s--%s:%u", GetUrl().c_str(), ip.c_str(), static_cast<unsigned>(port));
    pinnedAddresses_.push_back(WideToAnsi(FormatW(L"::%s:%u", ip.c_str(), static_cast<unsigned>(port))));
}

bool CHttpBase::IsRetryDue() const
{
    // retryTick_ is 32-bit, so the unsigned difference stays right when the tick count wraps
    // between BeginRetryWait and now.
    return platform::GetTickCount() - retryTick_ > kRetryDelayMs;
}

void CHttpBase::BeginRetryWait()
{
    retryWaiting_ = true;
    retryTick_ = platform::GetTickCount();
}

void CHttpBase::SetRange(std::uint64_t start, std::uint64_t end)
{
    rangeStart_ = start;
    rangeEnd_ = end;
}

std::string CHttpBase::RangeText() const
{
    // With no end, [1000, 0] becomes "1000-" and [0, 0] gives no range at all. [100, 199] gives
    // "100-199".
    if (rangeEnd_ == 0) {
        return rangeStart_ > 0 ? FormatA("%I64u-", rangeStart_) : std::string();
    }
    if (HasInvertedRange()) {
        return std::string();
    }
    return FormatA("%I64u-%I64u", rangeStart_, rangeEnd_);
}

std::wstring CHttpBase::BuildUrl() const
{
    std::wstring url = GetUrl();
    if (query_.empty()) {
        return url;
    }
    if (url.find(L'?') == std::wstring::npos) {
        url += L'?';
    }
    if (url.back() != L'?' && url.back() != L'&') {
        url += L'&';
    }
    return url + query_;
}

bool CHttpBase::Prepare()
{
    if (!curl_) {
        return false;
    }
    CCurlHttp* request = curl_.Get();
    CURL* easy = request->InitEasy();
    if (easy == nullptr) {
        return false;
    }
    request->ResetForAttempt();
    // A URL from the network must not make curl read local files or speak another protocol,
    // neither at first nor after a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // The converted string dies at the end of this statement; libcurl copies string options, so
    // the handle keeps its own URL.
    curl_easy_setopt(easy, CURLOPT_URL, WideToAnsi(BuildUrl()).c_str());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CCurlBase::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<CCurlBase*>(request));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CCurlBase::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<CCurlBase*>(request));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CCurlBase::ReadCallback);
    curl_easy_setopt(easy, CURLOPT_READDATA, static_cast<CCurlBase*>(request));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout_));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    // Host-name checking applies only to https URLs and only when SetVerifyHost asked for it; 2 is
    // libcurl's value for a full check.
    const bool checkHostName = verifyHost_ && GetUrl().starts_with(L"https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, checkHostName ? 2L : 0L);
    if (method_ == kMethodPost) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        if (request->Source() != nullptr) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize_));
            request->SetUploadTotal(bodySize_);
        }
    } else {
        // Ranges apply only to non-POST requests. ExpectRange gets an end only when one was set,
        // so that [a, 0] stays open-ended.
        const std::string range = RangeText();
        if (!range.empty()) {
            curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            request->ExpectRange(rangeStart_, rangeEnd_ != 0 ? std::optional<std::uint64_t>(rangeEnd_) : std::nullopt);
        }
    }
    if (!headerLines_.empty()) {
        curl_slist* list = nullptr;
        for (const auto& line : headerLines_) {
            // Only the list returned by the last call is set, so each call must return the whole
            // list built so far. libcurl does not copy such a list, so it has to outlive the
            // transfer.
            list = request->AddHeaderLine(line);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    }
    if (!pinnedAddresses_.empty()) {
        curl_slist* list = nullptr;
        for (const auto& entry : pinnedAddresses_) {
            list = request->AddConnectTo(entry);
        }
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, list);
    }
    if (!formFields_.empty()) {
        curl_mime* form = nullptr;
        for (const auto& [name, value] : formFields_) {
            form = request->AddFormField(name, value);
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);
    }
    return true;
}

std::uint64_t CHttpBase::Start()
{
    if (started_) {
        return MakeResultPair(kResultUser, kUserAlreadyStarted);
    }
    // This is checked before the attempt is counted, so a refused range neither uses up an attempt
    // nor marks the request started.
    if (method_ != kMethodPost && HasInvertedRange()) {
        VN_ERRO(L"CHttpBase::Start() range %I64u-%I64u url:%s", rangeStart_, rangeEnd_, GetUrl().c_str());
        return MakeResultPair(kResultUser, kUserInvalidRange);
    }
    ++attempts_;
    started_ = true;
    // A request whose easy handle could not be made still goes to the workshop, which ends it with
    // kRefusedRequestCode, so that failure reaches Done like any other.
    Prepare();
    if (curl_ && workshop_ != nullptr) {
        workshop_->AddRequest(CRefPtr<CCurlBase>(curl_));
    }
    return MakeResultPair(kResultOk, 0);
}

bool CHttpBase::Stop()
{
    // Header lines and form fields belong to one attempt, so they are dropped even when nothing
    // was started.
    headerLines_.clear();
    formFields_.clear();
    if (started_) {
        started_ = false;
        // RemoveRequest needs its caller to deactivate the request too, which ReleaseCurl below
        // does on this thread.
        if (curl_ && workshop_ != nullptr) {
            workshop_->RemoveRequest(CRefPtr<CCurlBase>(curl_));
        }
        lastActive_.reset();
    }
    ReleaseCurl();
    // Delisting last and clearing mgr_ means a second Stop, such as the destructor's after an
    // explicit one, finds nothing left to remove.
    if (mgr_ != nullptr) {
        mgr_->Remove(this);
        mgr_ = nullptr;
    }
    return true;
}

void CHttpBase::ReleaseCurl()
{
    if (!curl_) {
        return;
    }
    curl_->Deactivate();
    curl_->CloseStreams();
    // Only a transfer that notifies progress counts. For example, 5000 bytes taken with 3000
    // reported leaves 2000 to hand to OnData.
    const std::uint64_t taken = curl_->NotifiesProgress() ? curl_->BodyBytesTaken() : 0;
    curl_ = nullptr;
    const std::uint64_t unreported = taken > reportedBodyBytes_ ? taken - reportedBodyBytes_ : 0;
    // Everything is reset before OnData, which may destroy this request's owner, so no member is
    // touched after it.
    reportedBodyBytes_ = 0;
    if (unreported > 0) {
        OnData(static_cast<std::int64_t>(unreported));
    }
}

void CHttpBase::OnBodyProgress(std::uint32_t bytes)
{
    // Counted before OnData, because OnData may destroy the owner and ReleaseCurl later subtracts
    // this count.
    reportedBodyBytes_ += bytes;
    OnData(static_cast<std::int64_t>(bytes));
}

void CHttpBase::OnStarted()
{
    MarkActive();
}

void CHttpBase::MarkActive()
{
    lastActive_ = platform::GetTickCount();
}

void CHttpBase::OnHeader(std::int32_t status, const ProtoValue& headers)
{
    static_cast<void>(headers);
    // Only a 3xx status counts as a redirect. The pin is cleared for later attempts only; the
    // running transfer keeps the list it was given.
    if (status < 300 || status > 399) {
        return;
    }
    redirected_ = true;
    if (!pinnedAddresses_.empty()) {
        pinnedAddresses_.clear();
        VN_INFO(L"取消指定ip");
    }
}

std::uint64_t CHttpBase::Classify() const
{
    // A result that is not an object, such as one reset and never written, counts as success.
    // Order gives priority: sys code 5 together with curl code 28 gives (kResultSys, 5).
    if (result_.type() != ProtoValue::kObject) {
        return MakeResultPair(kResultOk, 0);
    }
    if (const auto code = CodeOf(result_, L"sys"); code != 0) {
        return MakeResultPair(kResultSys, static_cast<std::int32_t>(code));
    }
    if (const auto code = CodeOf(result_, L"user"); code != 0) {
        return MakeResultPair(kResultUser, static_cast<std::int32_t>(code));
    }
    if (result_.has(L"http")) {
        // A status from 100 to 399 is no error, so 302 with curl code 0 is success while 404 gives
        // (kResultHttp, 404). An http entry without a code reads as 0 and comes back as
        // (kResultHttp, 0).
        const auto code = CodeOf(result_, L"http");
        if (code < 100 || code > 399) {
            return MakeResultPair(kResultHttp, static_cast<std::int32_t>(code));
        }
    }
    if (const auto code = CodeOf(result_, L"curl"); code != 0) {
        return MakeResultPair(kResultCurl, static_cast<std::int32_t>(code));
    }
    return MakeResultPair(kResultOk, 0);
}

void CHttpBase::OnTransportShutdown()
{
    // The pointers are cleared before Stop, so it neither asks the workshop to withdraw nor calls
    // the manager's Remove. The running count and retry wait are dropped without the manager's
    // bookkeeping.
    mgr_ = nullptr;
    workshop_ = nullptr;
    countedRunning_ = false;
    retryWaiting_ = false;
    CHttpBase::Stop();
}
