#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/BaseStream.h"
#include "core/ProtoValue.h"
#include "http/CurlBase.h"

// The HTTP request object: parses response headers into a map, streams the body into its
// sink, feeds the request body from its source and owns the curl lists of its transfer.
class CCurlHttp : public CCurlBase {
public:
    // No status fetched yet.
    static constexpr std::int32_t kNoStatus = 700;
    // This program's own code for a status fetch without an easy handle.
    static constexpr std::int32_t kNoEasyHandle = 93;

    CCurlHttp(CCurlWorkshop* workshop, CurlListener* listener);
    ~CCurlHttp() override;

    void SetSink(std::unique_ptr<OBaseStream> sink) { sink_ = std::move(sink); }
    void SetSource(std::unique_ptr<IBaseStream> source) { source_ = std::move(source); }
    // Main thread, after OnCurlDone: no callback uses the streams any more.
    OBaseStream* Sink() const { return sink_.get(); }
    IBaseStream* Source() const { return source_.get(); }

    void CloseStreams() override;

    // Main thread, before the request is handed over: forget what an earlier preparation set.
    void ResetForAttempt();
    void SetUploadTotal(std::uint64_t bytes) { uploadTotal_ = bytes; }
    // The owner's mark of a range request.
    void SetRangeRequested(bool requested) { rangeRequested_ = requested; }
    bool RangeRequested() const { return rangeRequested_; }
    // The byte range the transfer asks for (`last` empty: to the end). The worker then takes
    // only a 206 answer whose Content-Range starts at `first`, and no more than the range's
    // length; anything else ends the transfer with nothing of it in the sink.
    void ExpectRange(std::uint64_t first, std::optional<std::uint64_t> last);
    // Main thread, after OnCurlDone: why the worker refused the body (a packed result pair,
    // ResultPair.h), or 0.
    std::uint64_t RangeRefusal() const { return rangeRefusal_; }
    // Appends to the extra header lines and returns the list for CURLOPT_HTTPHEADER.
    curl_slist* AddHeaderLine(const std::string& line);
    // Appends to the connect-to entries and returns the list for CURLOPT_CONNECT_TO.
    curl_slist* AddConnectTo(const std::string& entry);
    // Adds a part to the multipart form and returns the form for CURLOPT_MIMEPOST.
    curl_mime* AddFormField(const std::string& name, const std::string& value);

    // The address curl connected to; empty before the first status fetch. Any thread.
    std::string PrimaryIp() const;
    // Worker thread, or main thread once the transfer has ended.
    std::int32_t HttpCode() const { return httpCode_; }
    // Field names in their usual spelling ("Content-Length"), whatever case the server sent
    // (HTTP/2 sends lower case); a later field of the same name replaces the earlier one.
    const ProtoValue& Headers() const { return headers_; }
    // The value of a field of a header map like Headers(), the name matched in any case; null
    // when absent.
    static const ProtoValue* FindHeader(const ProtoValue& headers, const std::wstring& name);

protected:
    std::size_t OnRecieveHeader(const char* data, std::size_t length) override;
    std::size_t OnRecieveBody(const char* data, std::size_t length) override;
    std::size_t OnSendBody(char* buffer, std::size_t length) override;

private:
    static bool IsSuccessStatus(std::int32_t status) { return status >= 100 && status <= 399; }

    std::int32_t FetchStatus();
    void StoreHeaderLine(const std::string& line);
    // How many of `length` body bytes belong to the expected range; sets the refusal otherwise.
    std::size_t BytesInRange(std::size_t length);

    ProtoValue headers_;
    std::int32_t httpCode_ = kNoStatus;
    std::uint64_t uploadTotal_ = 0;
    std::uint64_t uploaded_ = 0;
    bool rangeRequested_ = false;
    std::optional<std::uint64_t> expectedFirst_;
    std::optional<std::uint64_t> expectedLast_;
    // Of the response under way: where its Content-Range starts, and the body bytes taken.
    std::optional<std::uint64_t> answeredFirst_;
    std::uint64_t bodyTaken_ = 0;
    std::uint64_t rangeRefusal_ = 0;
    std::string primaryIp_;
    std::unique_ptr<OBaseStream> sink_;
    std::unique_ptr<IBaseStream> source_;
    curl_slist* headerList_ = nullptr;
    curl_slist* connectToList_ = nullptr;
    curl_mime* form_ = nullptr;
};
