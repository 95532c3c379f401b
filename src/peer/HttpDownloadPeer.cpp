/*
 * Drives one HTTP range request per run of blocks. StartBlock queues the peer with the download
 * manager, and Start opens a file sink at the run's first unwritten byte and asks for the range up
 * to the run's end. The transport then calls OnHeader, OnData and Done. OnHeader reports the first
 * connected address, follows 3xx redirects and rejects an ignored range or a wrong Content-Length;
 * OnData advances the block's written count. Done classifies transport failures, retries while
 * attempts remain and otherwise reports kEventBlockDone through DAEventCenter.
 */
#include "peer/HttpDownloadPeer.h"

#include <memory>

#include "http/CurlHttp.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "peer/DAEventCenter.h"
#include "peer/TVDownloadFileIO.h"
#include "platform/TickCount.h"
#include "text/StringUtils.h"
#include "util/CommonUtils.h"

namespace {

// Servers differ in the case of header names.
std::wstring HeaderValue(const ProtoValue& headers, const std::wstring& name)
{
    // Anything but an object of headers, or a matching name without a string value, yields an
    // empty value.
    if (headers.type() != ProtoValue::kObject) {
        return {};
    }
    const std::wstring wanted = ToLower(name);
    // The first entry whose name matches ignoring case wins, so "content-length" finds a key
    // "Content-Length".
    for (const auto& [key, value] : headers.entries()) {
        if (ToLower(key) == wanted && value.type() == ProtoValue::kString) {
            return value.string();
        }
    }
    return {};
}

// A Location relative to the server ("/path") keeps the scheme, host and port of `url`.
std::wstring AbsoluteLocation(const std::wstring& url, const std::wstring& location)
{
    // An empty or absolute location passes through unchanged.
    if (location.empty() || location.front() != L'/') {
        return location;
    }
    const std::size_t schemeEnd = url.find(L"://");
    const std::size_t pathStart = schemeEnd == std::wstring::npos ? std::wstring::npos : url.find(L'/', schemeEnd + 3);
    return (pathStart == std::wstring::npos ? url : url.substr(0, pathStart)) + location;
}

}  // namespace

CHttpDownloadPeer::CHttpDownloadPeer(const std::wstring& url, const std::wstring& fullName, bool pinned)
    : CHttpBase(DownloadWorkshop(), DownloadHttpMgr()), pinned_(pinned)
{
    fullName_ = fullName;
    SetUrl(url);
    SetIdleTimeout(kIdleTimeoutMs);
}

CHttpDownloadPeer::~CHttpDownloadPeer()
{
    // Cleared before stopping, so progress the stopping request still reports no longer reaches
    // the block; StopBlock does the reverse to keep it.
    block_ = nullptr;
    CHttpDownloadPeer::Stop();
}

std::wstring CHttpDownloadPeer::GetHost() const
{
    return CommonUtils::UrlHost(GetUrl());
}

std::wstring CHttpDownloadPeer::GetSourceName() const
{
    // A non-CDN source that was never redirected is named by its known server address; otherwise
    // by its URL's host.
    if (!isCdn_ && !redirected_ && !serverIp_.empty()) {
        return serverIp_;
    }
    return GetHost();
}

std::wstring CHttpDownloadPeer::ConnectedIp() const
{
    return curl_ ? AnsiToWide(curl_->PrimaryIp()) : serverIp_;
}

void CHttpDownloadPeer::SetIp(const std::wstring& host, const std::wstring& ip, std::uint16_t port)
{
    serverIp_ = ip;
    CHttpBase::SetIp(host, ip, port);
}

bool CHttpDownloadPeer::StartBlock(DownloadBlock* block)
{
    // Recorded on the first call even when that start then fails.
    if (firstStartTick_ == 0) {
        firstStartTick_ = platform::GetTickCount();
    }
    // A peer whose request is still running refuses a new block and keeps its current one.
    if (started_) {
        return false;
    }
    block_ = block;
    contentLength_ = 0;
    busy_ = true;
    CHttpMgr* mgr = DownloadHttpMgr();
    // Here block_ and busy_ are already set, so the peer stays busy with the block as the header
    // describes.
    if (mgr == nullptr) {
        return false;
    }
    mgr_ = mgr;
    workshop_ = DownloadWorkshop();
    // The manager starts the request at once when a slot is free; a start that fails there must
    // not reach the task before the task has listed the block.
    queueing_ = true;
    failedWhileQueueing_ = false;
    mgr_->Add(this);
    queueing_ = false;
    // While queueing_ is set, Done records a failure instead of broadcasting it, so a start that
    // fails inside Add shows up here as false.
    return !failedWhileQueueing_;
}

void CHttpDownloadPeer::StopBlock()
{
    // Stopped first, so that what the request wrote is counted in the block before it goes.
    Stop();
    block_ = nullptr;
}

bool CHttpDownloadPeer::Stop()
{
    contentLength_ = 0;
    EndRetryWait();
    return CHttpBase::Stop();
}

std::uint64_t CHttpDownloadPeer::Start()
{
    if (started_) {
        return MakeResultPair(kResultOk, 0);
    }
    if (block_ == nullptr) {
        VN_INFO(L"CHttpDownloadFile::Start() url:%s BLOCK==NULL", GetUrl().c_str());
        return MakeResultPair(kResultUser, kCodeNoBlock);
    }
    // Each start gets a fresh transfer object and sink at start + completed, so a retry resumes:
    // start 1000 with 300 written opens the file at 1300.
    ReleaseCurl();
    curl_ = new CCurlHttp(workshop_, mgr_);
    curl_->SetNotifyProgress(true);
    const std::int64_t offset = block_->start + block_->completed;
    auto sink = std::make_unique<CTVDownloadFileIO>();
    if (!sink->Open(fullName_, static_cast<std::uint64_t>(offset), digests_)) {
        // The sink's own error kind and code become the result of the failed start.
        const std::uint64_t failure = MakeResultPair(sink->LastErrorKind(), sink->LastError());
        sink->Close();
        ReleaseCurl();
        return failure;
    }
    curl_->SetSink(std::move(sink));
    VN_INFO(L"CHttpDownloadFile::Start() url:%s", GetUrl().c_str());
    const std::int64_t length = block_->Length();
    const auto completed = static_cast<std::int64_t>(block_->completed);
    // Length is 0 only when end is start - 1; otherwise a run already fully written, or
    // over-written, has nothing left to fetch.
    if (length != 0 && completed > length) {
        VN_ERRO(L"%s已经完成大小(%lld)超过预期(%lld)大小  ", fullName_.c_str(), completed, length);
        return MakeResultPair(kResultUser, kUserNothingToTransfer);
    }
    if (length != 0 && completed == length) {
        VN_INFO(L"文件大小等于预计大小，下载已完成 %s pos:%d", fullName_.c_str(), static_cast<std::int32_t>(length));
        return MakeResultPair(kResultUser, kUserNothingToTransfer);
    }
    // Marked as a range request for any offset past 0 or nonzero end, so a 200 reply is later
    // taken as the server ignoring the range.
    curl_->SetRangeRequested(offset > 0 || block_->end > 0);
    SetRange(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(block_->end));
    return CHttpBase::Start();
}

void CHttpDownloadPeer::OnData(std::int64_t bytes)
{
    // Activity and the speed count are updated even when no block is attached.
    lastActive_ = platform::GetTickCount();
    CountReceived(static_cast<std::uint32_t>(bytes));
    if (block_ == nullptr) {
        return;
    }
    block_->completed += static_cast<std::uint32_t>(bytes);
    // Only a running request's progress: the bytes a stopping one adds go with its block.
    if (started_ && block_->HasWrittenLeadingBlocks()) {
        // Example: blocks of 1 MiB, a 4 MiB run and 1.5 MiB written raise the event; it is raised
        // again on later data until the task takes the leading blocks off.
        ProtoValue info = EventInfo();
        Broadcast(kEventBlocksWritten, 0, 0, info);
    }
}

void CHttpDownloadPeer::OnHeader(std::int32_t status, const ProtoValue& headers)
{
    const std::wstring connected = curl_ ? AnsiToWide(curl_->PrimaryIp()) : std::wstring();
    // Reported only once per address learned; a redirect clears serverIp_, so the next host's
    // address is reported too.
    if (!connected.empty() && serverIp_.empty()) {
        serverIp_ = connected;
        ProtoValue info = EventInfo();
        info[L"server_ip"] = serverIp_;
        Broadcast(kEventServerIp, 0, 0, info);
    }
    // A 3xx answer records no status and skips the range checks.
    if (status >= 300 && status <= 399) {
        FollowRedirect(headers);
        return;
    }
    lastActive_ = platform::GetTickCount();
    result_[L"http"][L"code"] = status;
    AcceptRangeAnswer(status, headers);
}

bool CHttpDownloadPeer::AcceptRangeAnswer(std::int32_t status, const ProtoValue& headers)
{
    // A 200 to a range request carries the body from byte 0, which must not be written at the
    // block's offset.
    if (status == 200 && curl_ && curl_->RangeRequested()) {
        VN_INFO(L"不支持断点续传 url:%s", GetUrl().c_str());
        Done(kResultHttp, kCodeRangeIgnored);
        return false;
    }
    if (block_ == nullptr) {
        return true;
    }
    // The transport itself refuses a part that starts elsewhere or runs past the range.
    const std::int64_t offset = block_->start + block_->completed;
    const std::wstring lengthText = HeaderValue(headers, L"Content-Length");
    const std::int64_t length = lengthText.empty() ? 0 : ToInt64(lengthText);
    // A missing or non-positive length is accepted; Done's short-block check then catches a body
    // that ends early.
    if (length <= 0) {
        return true;
    }
    contentLength_ = length;
    // Example: end 4095 with 1024 bytes already written expects 3072 bytes.
    const std::int64_t expected = block_->end - offset + 1;
    if (expected != 0 && contentLength_ != expected) {
        VN_ERRO(L"长度不一致 预期值:%d 实际值:%lld url:%s ip:%s", static_cast<std::int32_t>(expected), contentLength_,
                GetUrl().c_str(), serverIp_.c_str());
        Done(kResultUser, kCodeLengthMismatch);
        return false;
    }
    return true;
}

void CHttpDownloadPeer::FollowRedirect(const ProtoValue& headers)
{
    const std::wstring target = AbsoluteLocation(GetUrl(), HeaderValue(headers, L"Location"));
    VN_INFO(L"重定向中...  url:%s", GetUrl().c_str());
    ProtoValue info = EventInfo();
    info[L"log_name"] = GetSourceName();
    info[L"location"] = target;
    Broadcast(kEventRedirect, 0, 0, info);
    location_ = target;
    // The old address and pins belong to the previous host, so they are dropped before the new
    // location is used.
    pinnedAddresses_.clear();
    serverIp_.clear();
    redirected_ = true;
    // A pinned peer fails this request with kCodePinnedRedirect, which Done retries; RetryLater
    // then switches to location_. pinned_ is cleared, so a later redirect is followed directly.
    if (pinned_) {
        pinned_ = false;
        Done(kResultUser, kCodePinnedRedirect);
        return;
    }
    SetUrl(location_);
    location_.clear();
}

void CHttpDownloadPeer::Done(std::int32_t type, std::int32_t code)
{
    VN_INFO(L"CHttpDownloadFile::Done() begin type:%d code:%d  url:%s ip:%s", type, code, GetUrl().c_str(),
            ConnectedIp().c_str());
    // For a transport failure, both the transport code and any data-file error of the sink go into
    // result_.
    if (type == kResultCurl) {
        result_[L"curl"][L"code"] = code;
        // A failed write of the data file (disk full, say) is the real cause of a write error.
        const OBaseStream* sink = curl_ ? curl_->Sink() : nullptr;
        if (sink != nullptr && sink->LastErrorKind() != 0) {
            if (const wchar_t* kindName = ResultTypeName(sink->LastErrorKind())) {
                result_[kindName][L"code"] = sink->LastError();
            }
        }
    }
    Stop();
    if (type == kResultCurl) {
        // The classified pair replaces the raw transport type and code; result_ is cleared just
        // after, whatever the outcome.
        const std::uint64_t classified = Classify();
        type = ResultPairType(classified);
        code = ResultPairCode(classified);
    }
    result_.reset();
    if (type == kResultOk && IsBlockShort()) {
        // A body without a length ends when the connection does: a dropped one looks complete.
        VN_INFO(L"CHttpDownloadFile::Done() 块未写完 %u/%lld url:%s", block_->completed, block_->Length(),
                GetUrl().c_str());
        type = kResultCurl;
        code = CURLE_PARTIAL_FILE;
    }
    // Only nonzero transport failures, idle timeouts and pinned redirects are retried; attempts_
    // is not changed here and is reset to 0 once the block finally ends.
    const bool retryable = (type == kResultCurl && code != 0) ||
                           (type == kResultUser && (code == kUserIdleTimeout || code == kCodePinnedRedirect));
    if (retryable && attempts_ <= maxAttempts_) {
        RetryLater(type, code);
        return;
    }
    if (type != kResultOk) {
        VN_INFO(L"CHttpDownloadFile::Done() type:%d code:%d  url:%s ip:%s", type, code, GetUrl().c_str(),
                serverIp_.c_str());
    }
    attempts_ = 0;
    // A failure inside StartBlock's Add is reported by StartBlock's return value instead; busy_
    // stays set.
    if (queueing_) {
        failedWhileQueueing_ = true;
        return;
    }
    // The peer is made idle before the broadcast, because a listener may destroy it.
    busy_ = false;
    ProtoValue info = EventInfo();
    Broadcast(kEventBlockDone, type, code, info);
}

bool CHttpDownloadPeer::IsBlockShort() const
{
    // Example: a 4096-byte block with 4000 written is short.
    return block_ != nullptr && static_cast<std::int64_t>(block_->completed) < block_->Length();
}

void CHttpDownloadPeer::RetryLater(std::int32_t type, std::int32_t code)
{
    VN_INFO(L"CHttpDownloadFile::Done() 重试.... type:%d code:%d  url:%s ip:%s", type, code, GetUrl().c_str(),
            serverIp_.c_str());
    // Captured first, so the event reports the count as it stood when this retry began.
    const std::int32_t times = attempts_;
    if (type == kResultUser && code == kCodePinnedRedirect) {
        SetUrl(location_);
        location_.clear();
    }
    BeginRetryWait();
    // The manager is looked up again; without one the request is not requeued, but the retry event
    // is still broadcast.
    mgr_ = DownloadHttpMgr();
    workshop_ = DownloadWorkshop();
    if (mgr_ != nullptr) {
        mgr_->Add(this);
    }
    ProtoValue info = EventInfo();
    info[L"et"] = type;
    info[L"ec"] = code;
    info[L"times"] = times;
    Broadcast(kEventRetry, 0, 0, info);
}

void CHttpDownloadPeer::Broadcast(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info)
{
    DAEventCenter::Instance().Broadcast(id, a, b, info);
}
