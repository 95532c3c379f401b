/*
 * Shared helpers for the http tests. LogCapture opens the file logger and reads its records back,
 * RecordingSink keeps received bytes, and TestRequest builds a new CCurlHttp for each start and
 * records headers and the final result. RecordingListener turns curl callbacks into event strings
 * counted by prefix, and DeploymentTest starts the dispatcher and deployment and loads the
 * package.
 */
#include "HttpTestSupport.h"

#include <algorithm>
#include <memory>

#include "core/IBufferStream.h"
#include "http/HttpMgr.h"
#include "http/ResultPair.h"
#include "logger/FileLogger.h"
#include "logger/LogCipher.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"

namespace httptests {

LogCapture::LogCapture()
    : systemPath_(L"C:\\http-tests.vnelog"), hostPath_((testsupport::TestRoot() / "c" / "http-tests.vnelog").string())
{
    FileLogger::GetInstance()->Open(systemPath_);
}

std::vector<std::wstring> LogCapture::Lines() const
{
    return ReadLogRecords(testsupport::ReadFileBytes(hostPath_)).lines;
}

std::size_t LogCapture::Count(const std::wstring& text) const
{
    // Counts lines containing text anywhere; a line holding it twice counts once.
    const auto lines = Lines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&text](const std::wstring& line) { return line.find(text) != std::wstring::npos; }));
}

std::int32_t RecordingSink::Write(const void* data, std::uint32_t count)
{
    bytes.append(static_cast<const char*>(data), count);
    // Accepts every byte offered.
    return static_cast<std::int32_t>(count);
}

void RecordingSink::Finish()
{
    ++finishes;
    // The size is saved before clearing, so bytes afterwards hold only data written after the last
    // Finish.
    bytesBeforeFinish = bytes.size();
    bytes.clear();
}

TestRequest::TestRequest(CCurlWorkshop* workshop, CHttpMgr* mgr, const std::string& url) : CHttpBase(workshop, mgr)
{
    // Widened byte by byte, which is right only for ASCII URLs.
    SetUrl(std::wstring(url.begin(), url.end()));
}

std::uint64_t TestRequest::Submit(CHttpMgr* mgr)
{
    // Set before Add because Add can start the request at once, and Start builds its transfer with
    // mgr_.
    mgr_ = mgr;
    return mgr->Add(this);
}

std::uint64_t TestRequest::Start()
{
    // Returns the canned result without creating a transfer or counting a start.
    if (startAnswer != 0) {
        return startAnswer;
    }
    ++starts;
    ReleaseCurl();
    curl_ = new CCurlHttp(workshop_, mgr_);
    // Each attempt's transfer is also kept in attempts_; sink points into the sink now owned by
    // curl_.
    attempts_.push_back(curl_);
    auto recording = std::make_unique<RecordingSink>();
    sink = recording.get();
    curl_->SetSink(std::move(recording));
    if (!body.empty()) {
        // A source is attached only for a non-empty body.
        curl_->SetSource(std::make_unique<IBufferStream>(body.data(), static_cast<std::uint32_t>(body.size()), true));
    }
    curl_->SetRangeRequested(rangeRequested);
    curl_->SetNotifyProgress(notifyProgress);
    return CHttpBase::Start();
}

void TestRequest::Done(std::int32_t type, std::int32_t code)
{
    if (type == kResultCurl) {
        // The curl code goes into result_ before Classify runs, so classification can see it.
        result_[L"curl"][L"code"] = ProtoValue(code);
    }
    classified = Classify();
    if (curl_) {
        // The peer address is read before Stop.
        primaryIp = curl_->PrimaryIp();
    }
    doneType = type;
    doneCode = code;
    done = true;
    Stop();
}

void TestRequest::OnHeader(std::int32_t status, const ProtoValue& headerMap)
{
    CHttpBase::OnHeader(status, headerMap);
    result_[L"http"][L"code"] = ProtoValue(status);
    // Tests wait for a non-empty headers list as the sign that a transfer has reached its headers.
    headers.push_back({status, headerMap});
}

void RecordingListener::OnCurlDone(const CRefPtr<CCurlBase>&, std::int32_t curlCode)
{
    events.push_back("done " + std::to_string(curlCode));
}

void RecordingListener::OnCurlRecvProgress(const CRefPtr<CCurlBase>&, std::uint32_t bytes)
{
    events.push_back("recv " + std::to_string(bytes));
}

void RecordingListener::OnCurlSendProgress(const CRefPtr<CCurlBase>&, std::uint32_t bytes)
{
    events.push_back("send " + std::to_string(bytes));
}

void RecordingListener::OnCurlHeader(const CRefPtr<CCurlBase>&, std::int32_t httpCode, const ProtoValue&)
{
    events.push_back("header " + std::to_string(httpCode));
}

void RecordingListener::OnCurlCancelled(const CRefPtr<CCurlBase>&, std::int32_t)
{
    events.push_back("cancelled");
}

void RecordingListener::OnCurlStarted(const CRefPtr<CCurlBase>&, std::int32_t)
{
    events.push_back("started");
}

std::size_t RecordingListener::Count(const std::string& slot) const
{
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&slot](const std::string& event) {
        // Prefix match: Count("done") counts every "done <code>" event.
        return event.rfind(slot, 0) == 0;
    }));
}

}  // namespace httptests

#include "thread/MainThreadDispatcher.h"

namespace httptests {

void DeploymentTest::SetUp()
{
    InitMainThreadDispatcher();
    deployment.Start();
    package = testsupport::ReadFileBytes(deployment.Info().packagePath);
    ASSERT_EQ(package.size(), deployment.Info().packageSize);
}

std::string DeploymentTest::SourceUrl(const std::string& source, const std::string& path) const
{
    // at() throws std::out_of_range for an unknown source.
    return deployment.Info().sourceUrls.at(source) + path;
}

}  // namespace httptests
