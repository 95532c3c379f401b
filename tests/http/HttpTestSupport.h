#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/BaseStream.h"
#include "core/ProtoValue.h"
#include "http/CurlListener.h"
#include "http/HttpBase.h"
#include "support/MessagePump.h"

namespace httptests {

using testsupport::PumpMessagesFor;
using testsupport::PumpMessagesUntil;

// Sends the file log to a fresh file under the test root and reads it back.
class LogCapture {
public:
    LogCapture();
    std::vector<std::wstring> Lines() const;
    std::size_t Count(const std::wstring& text) const;

private:
    std::wstring systemPath_;
    std::string hostPath_;
};

// Keeps what it is given and counts Finish calls; Finish drops the bytes kept so far.
class RecordingSink : public OBaseStream {
public:
    std::int32_t Write(const void* data, std::uint32_t count) override;
    void Close() override { ++closes; }
    void Finish() override;

    std::string bytes;
    int closes = 0;
    int finishes = 0;
    std::size_t bytesBeforeFinish = 0;
};

// A request over the given transport that keeps what it learns; a finished attempt stops it.
class TestRequest : public CHttpBase {
public:
    struct Header {
        std::int32_t status;
        ProtoValue headers;
    };

    TestRequest(CCurlWorkshop* workshop, CHttpMgr* mgr, const std::string& url);

    // Lists the request with `mgr`, which becomes its manager.
    std::uint64_t Submit(CHttpMgr* mgr);
    std::uint64_t Start() override;
    void Done(std::int32_t type, std::int32_t code) override;
    void OnHeader(std::int32_t status, const ProtoValue& headers) override;
    void OnData(std::int64_t bytes) override
    {
        received += bytes;
        ++notices;
    }

    // Sent as the POST body.
    std::string body;
    bool rangeRequested = false;
    bool notifyProgress = false;
    // When non-zero, Start answers this without starting anything.
    std::uint64_t startAnswer = 0;

    std::vector<Header> headers;
    std::int64_t received = 0;
    int notices = 0;
    int starts = 0;
    bool done = false;
    std::int32_t doneType = -1;
    std::int32_t doneCode = -1;
    std::uint64_t classified = 0;
    std::string primaryIp;
    // The sink of the last attempt, alive as long as the request.
    RecordingSink* sink = nullptr;

private:
    std::vector<CRefPtr<CCurlHttp>> attempts_;
};

// Records every notification, in order, as "<slot> <value>".
class RecordingListener : public CurlListener {
public:
    void OnCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t curlCode) override;
    void OnCurlRecvProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) override;
    void OnCurlSendProgress(const CRefPtr<CCurlBase>& request, std::uint32_t bytes) override;
    void OnCurlHeader(const CRefPtr<CCurlBase>& request, std::int32_t httpCode, const ProtoValue& headers) override;
    void OnCurlCancelled(const CRefPtr<CCurlBase>& request, std::int32_t unused) override;
    void OnCurlStarted(const CRefPtr<CCurlBase>& request, std::int32_t unused) override;

    std::size_t Count(const std::string& slot) const;

    std::vector<std::string> events;
};

}  // namespace httptests

#include <gtest/gtest.h>

#include "tools/LocalDeployment.h"

namespace httptests {

// A started deployment and the main-thread dispatcher for each test.
class DeploymentTest : public ::testing::Test {
protected:
    void SetUp() override;

    std::string SourceUrl(const std::string& source, const std::string& path = "/tvinstaller.exe") const;

    testsupport::LocalDeployment deployment;
    std::string package;
};

}  // namespace httptests
