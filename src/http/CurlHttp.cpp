/*
 * Adds HTTP handling to the curl request. At the start of every response it fetches the status and
 * resets the per-response range state. It stores header lines in a map and posts that map when the
 * blank line that ends the headers arrives. Body bytes pass a range check and then go to the sink;
 * a short count tells curl to stop. An upload reads from the source until uploadTotal_ bytes are
 * given. ResetForAttempt clears the per-attempt state before the request is handed over again.
 */
#include "http/CurlHttp.h"

#include <algorithm>
#include <cerrno>

#include "http/CurlListener.h"
#include "http/ResultPair.h"
#include "logger/Log.h"
#include "thread/CriticalLockGuard.h"
#include "thread/RefPtr.h"
#include "text/StringUtils.h"

namespace {

// Only the first 1000 bytes of a failing response's body are logged.
constexpr std::size_t kLoggedErrorBodyBytes = 1000;

// "bytes 100-199/3145728" -> 100; empty when the value has another shape.
std::optional<std::uint64_t> FirstByteOfContentRange(const std::wstring& value)
{
    constexpr std::wstring_view kUnit = L"bytes ";
    if (value.size() <= kUnit.size() || value.compare(0, kUnit.size(), kUnit) != 0) {
        return std::nullopt;
    }
    std::uint64_t first = 0;
    std::size_t position = kUnit.size();
    // Decimal accumulation; "bytes 100-199/…" reads 1, 10, then 100.
    for (; position < value.size() && value[position] >= L'0' && value[position] <= L'9'; ++position) {
        first = first * 10 + static_cast<std::uint64_t>(value[position] - L'0');
    }
    // At least one digit is required, followed directly by '-'.
    if (position == kUnit.size() || position == value.size() || value[position] != L'-') {
        return std::nullopt;
    }
    return first;
}

// "content-length" and "CONTENT-LENGTH" -> "Content-Length".
std::wstring UsualFieldSpelling(const std::wstring& name)
{
    // Lowercases the name, then capitalises the first letter and each letter right after a hyphen:
    // "x-CUSTOM-id" becomes "X-Custom-Id".
    std::wstring spelled = ToLower(name);
    bool wordStart = true;
    for (wchar_t& c : spelled) {
        if (wordStart && c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
        wordStart = c == L'-';
    }
    return spelled;
}

}  // namespace

CCurlHttp::CCurlHttp(CCurlWorkshop* workshop, CurlListener* listener) : CCurlBase(workshop, listener) {}

CCurlHttp::~CCurlHttp()
{
    // curl_slist_free_all and curl_mime_free accept null, so lists never built are fine.
    if (sink_) {
        sink_->Close();
    }
    if (source_) {
        source_->Close();
    }
    curl_slist_free_all(headerList_);
    curl_slist_free_all(connectToList_);
    curl_mime_free(form_);
}

void CCurlHttp::CloseStreams()
{
    // Holding the stream lock waits out a callback in progress, because CallWhileActive holds the
    // same lock.
    CCriticalLockGuard guard(&StreamLock());
    if (sink_) {
        sink_->Close();
    }
    if (source_) {
        source_->Close();
    }
}

// The header and connect-to lists stay as they are; status, header map, form and range
// expectations start afresh, so a ranged attempt must call ExpectRange again.
void CCurlHttp::ResetForAttempt()
{
    uploadTotal_ = 0;
    uploaded_ = 0;
    httpCode_ = kNoStatus;
    headers_.reset();
    curl_mime_free(form_);
    form_ = nullptr;
    expectedFirst_.reset();
    expectedLast_.reset();
    answeredFirst_.reset();
    bodyTaken_ = 0;
    rangeRefusal_ = 0;
}

void CCurlHttp::ExpectRange(std::uint64_t first, std::optional<std::uint64_t> last)
{
    expectedFirst_ = first;
    expectedLast_ = last;
}

curl_slist* CCurlHttp::AddHeaderLine(const std::string& line)
{
    // The stored list is also returned, for CURLOPT_HTTPHEADER.
    headerList_ = curl_slist_append(headerList_, line.c_str());
    return headerList_;
}

curl_slist* CCurlHttp::AddConnectTo(const std::string& entry)
{
    connectToList_ = curl_slist_append(connectToList_, entry.c_str());
    return connectToList_;
}

curl_mime* CCurlHttp::AddFormField(const std::string& name, const std::string& value)
{
    // The form is created on the first field and tied to the current easy handle, so InitEasy must
    // come first.
    if (form_ == nullptr) {
        form_ = curl_mime_init(Easy());
    }
    curl_mimepart* part = curl_mime_addpart(form_);
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
    return form_;
}

std::string CCurlHttp::PrimaryIp() const
{
    // The worker writes primaryIp_ in FetchStatus while it holds this lock.
    CCriticalLockGuard guard(&StreamLock());
    return primaryIp_;
}

std::int32_t CCurlHttp::FetchStatus()
{
    if (Easy() == nullptr) {
        return kNoEasyHandle;
    }
    // If the getinfo call fails, the status may stay at kNoStatus.
    long status = kNoStatus;
    const CURLcode result = curl_easy_getinfo(Easy(), CURLINFO_RESPONSE_CODE, &status);
    httpCode_ = static_cast<std::int32_t>(status);
    const char* ip = nullptr;
    if (curl_easy_getinfo(Easy(), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip != nullptr) {
        primaryIp_ = ip;
    }
    // Returns the CURLcode of the status query, not the HTTP status.
    return result;
}

std::size_t CCurlHttp::OnRecieveHeader(const char* data, std::size_t length)
{
    const CRefPtr<CCurlBase> self(this);
    // The first line of a response: the first one, or the one after an interim answer or a
    // redirect being followed. Only the final answer's status may decide the transfer.
    if (httpCode_ == kNoStatus || (httpCode_ >= 100 && httpCode_ <= 199) || (httpCode_ >= 300 && httpCode_ <= 399)) {
        // Example: 100 Continue, then 206. The 206 status line refetches the status and clears
        // answeredFirst_ and bodyTaken_, so no earlier response's range carries over; headers_ is
        // not cleared here.
        const std::int32_t result = FetchStatus();
        answeredFirst_.reset();
        bodyTaken_ = 0;
        if (result != 0 || !IsSuccessStatus(httpCode_)) {
            VN_ERRO(L"CCurlHttp::OnRecieveHeader HTTP error code:%d httpcode:%d ", result, httpCode_);
        }
        // A 200 answer to a range request is only logged here; BytesInRange then refuses its body.
        if (httpCode_ == 200 && expectedFirst_) {
            VN_INFO(L"httpcode==200 不支持断点续传，清空文件");
        }
    }
    // For a failing status, every header line posts a notice with an empty map.
    if (!IsSuccessStatus(httpCode_)) {
        PostCurlHeader(self, httpCode_, ProtoValue());
        return length;
    }
    const std::string line(data, length);
    // The blank line ends a header block. Interim and redirect answers count as success here
    // (100–399), so they post their maps too.
    if (line == "\r\n" || line == "\n") {
        PostCurlHeader(self, httpCode_, headers_);
    } else {
        StoreHeaderLine(line);
    }
    return length;
}

void CCurlHttp::StoreHeaderLine(const std::string& line)
{
    // Lines without a colon, such as the status line, and lines with an empty name are ignored.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        return;
    }
    std::wstring name = AnsiToWide(line.substr(0, colon));
    std::wstring value = AnsiToWide(line.substr(colon + 1));
    name = UsualFieldSpelling(Trim(name));
    value = Trim(value);
    if (name == L"Content-Range") {
        // A later Content-Range that cannot be parsed clears the value again.
        answeredFirst_ = FirstByteOfContentRange(value);
    }
    headers_[name] = ProtoValue(value);
}

const ProtoValue* CCurlHttp::FindHeader(const ProtoValue& headers, const std::wstring& name)
{
    // Linear, case-insensitive scan; the first match wins.
    const std::wstring wanted = ToLower(name);
    for (const auto& [field, value] : headers.entries()) {
        if (ToLower(field) == wanted) {
            return &value;
        }
    }
    return nullptr;
}

std::size_t CCurlHttp::BytesInRange(std::size_t length)
{
    // Without ExpectRange every byte is accepted.
    if (!expectedFirst_) {
        return length;
    }
    // Returning 0 makes curl stop before any byte of the wrong answer reaches the sink.
    if (httpCode_ != 206) {
        rangeRefusal_ = MakeResultPair(kResultHttp, kHttpRangeIgnored);
        VN_ERRO(L"CCurlHttp::OnRecieveBody range %I64u- answered with httpcode:%d", *expectedFirst_, httpCode_);
        return 0;
    }
    // A missing Content-Range (empty optional) never equals the expected first byte.
    if (answeredFirst_ != expectedFirst_) {
        rangeRefusal_ = MakeResultPair(kResultUser, kUserWrongLength);
        VN_ERRO(L"CCurlHttp::OnRecieveBody range %I64u- answered from %I64d", *expectedFirst_,
                answeredFirst_ ? static_cast<std::int64_t>(*answeredFirst_) : -1LL);
        return 0;
    }
    if (!expectedLast_) {
        return length;
    }
    // Example: range 100-199 with 60 bytes taken leaves 199-100+1-60 = 40; a 50-byte chunk writes
    // 40, sets the refusal, and the short count ends the transfer.
    const std::uint64_t left = *expectedLast_ - *expectedFirst_ + 1 - bodyTaken_;
    if (length <= left) {
        return length;
    }
    rangeRefusal_ = MakeResultPair(kResultUser, kUserWrongLength);
    VN_ERRO(L"CCurlHttp::OnRecieveBody range %I64u-%I64u answered with more bytes", *expectedFirst_, *expectedLast_);
    return static_cast<std::size_t>(left);
}

std::size_t CCurlHttp::OnRecieveBody(const char* data, std::size_t length)
{
    if (!IsSuccessStatus(httpCode_)) {
        // Capped at kLoggedErrorBodyBytes; returning 0 stops the transfer.
        const std::string shown(data, std::min(length, kLoggedErrorBodyBytes));
        VN_ERRO(L"CCurlHttp::OnRecieveBody HTTP error  httpcode:%d %s", httpCode_, AnsiToWide(shown).c_str());
        return 0;
    }
    // Without a sink the body is refused and curl stops.
    if (!sink_) {
        return 0;
    }
    // Fewer bytes taken than given ends the transfer.
    const std::size_t inRange = BytesInRange(length);
    if (inRange == 0) {
        return 0;
    }
    const std::int32_t written = sink_->Write(data, static_cast<std::uint32_t>(inRange));
    if (written < 0) {
        VN_ERRO(L"CCurlHttp::OnRecieveBody  Write file error %d", sink_->LastError());
        return 0;
    }
    // BytesInRange uses this to work out the remainder for the next chunk.
    bodyTaken_ += static_cast<std::uint64_t>(written);
    return static_cast<std::size_t>(written);
}

std::size_t CCurlHttp::OnSendBody(char* buffer, std::size_t length)
{
    // Returning 0 tells curl the upload is over: no source, no total set, or everything already
    // sent.
    if (!source_ || uploadTotal_ == 0 || uploaded_ >= uploadTotal_) {
        return 0;
    }
    // Example: total 1000, 900 sent, a 16384-byte curl buffer: 100 bytes are asked of the source.
    const std::uint64_t wanted = std::min<std::uint64_t>(uploadTotal_ - uploaded_, length);
    const std::int32_t got = source_->Read(buffer, static_cast<std::uint32_t>(wanted));
    if (got < 0) {
        VN_ERRO(L"CCurlHttp::OnSendBody  Read file error %d", errno);
        return 0;
    }
    uploaded_ += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}
