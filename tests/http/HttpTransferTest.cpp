/*
 * Drives real transfers through the command transport against a local deployment of named servers,
 * and checks what each TestRequest recorded: the raw curl result, its classification, one header
 * entry per response, the bytes its sink kept and the remote address. Server behaviour is changed
 * per source through JSON switches. The deployment's request log shows what actually reached each
 * server. Run hands a request to the command manager and pumps messages until Done marks the
 * attempt finished, so one request object can run several attempts in a row.
 */
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <filesystem>
#include <fstream>
#include <memory>

#include "HttpTestSupport.h"
#include "deployment/Md5.h"
#include "http/CurlBase.h"
#include "http/CurlWorkshop.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/Process.h"
#include "platform/TickCount.h"
#include "support/TestHome.h"

namespace httptests {
namespace {

// Requests through the command transport against the local deployment.
class HttpTransferTest : public DeploymentTest {
protected:
    void SetUp() override
    {
        // The base SetUp starts the deployment and fills package; the transport is then
        // initialised here and shut down in TearDown, so each test gets a fresh one.
        DeploymentTest::SetUp();
        InitCommandTransport();
    }

    void TearDown() override { ShutdownCommandTransport(); }

    std::unique_ptr<TestRequest> Request(const std::string& url)
    {
        // The manager given here is the same one Run later passes to Submit.
        return std::make_unique<TestRequest>(CommandWorkshop(), CommandHttpMgr(), url);
    }

    // Hands the request to the command manager (again) and waits for its attempt to end.
    void Run(TestRequest& request)
    {
        // Cleared first so that a request run a second time waits for its new attempt instead of
        // returning at once on the flag left by the previous one.
        request.done = false;
        request.Submit(CommandHttpMgr());
        // An ASSERT inside a helper only returns from Run, so a caller whose request never
        // finished goes on and its own expectations then fail.
        ASSERT_TRUE(PumpMessagesUntil([&request] { return request.done; }));
    }

    // Built with the fixture, so the captured log holds only this test's lines; Count looks for
    // exact texts in it.
    LogCapture log;
};

TEST_F(HttpTransferTest, GetsTheBodyIntoMemory)
{
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    Run(*request);

    EXPECT_EQ(request->doneType, kResultCurl);
    EXPECT_EQ(request->doneCode, 0);
    // doneType and doneCode hold the raw curl pair, while classified holds what it was classified
    // as; a curl code of 0 becomes OK with code 0.
    EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
    EXPECT_EQ(request->sink->bytes, deployment.Info().configText);
    EXPECT_EQ(request->primaryIp, "127.0.0.1");
    ASSERT_EQ(request->headers.size(), 1u);
    EXPECT_EQ(request->headers[0].status, 200);
    EXPECT_EQ(request->headers[0].headers.get(L"Content-Length").string(),
              std::to_wstring(deployment.Info().configText.size()));
    // Once the attempt has ended, the request is no longer started and has left its manager.
    EXPECT_FALSE(request->IsStarted());
    EXPECT_EQ(request->Manager(), nullptr);
}

// The last bytes before the end of a transfer are reported too, however close to the notice
// before them they came.
TEST_F(HttpTransferTest, ProgressNoticesAddUpToTheBodyInBothDirections)
{
    auto download = Request(SourceUrl("download"));
    download->notifyProgress = true;
    Run(*download);
    EXPECT_EQ(download->classified, MakeResultPair(kResultOk, 0));
    EXPECT_EQ(download->sink->bytes.size(), package.size());
    EXPECT_EQ(download->received, static_cast<std::int64_t>(package.size()));

    // The log server refuses the unsigned body, but only after reading all of it.
    auto upload = Request(deployment.Info().logUrl);
    upload->notifyProgress = true;
    upload->body = package.substr(0, 600000);
    upload->SetMethod(CHttpBase::kMethodPost);
    upload->SetBodySize(upload->body.size());
    // An empty Expect: line stops curl from sending Expect: 100-continue and waiting for an
    // interim answer before it sends the body.
    upload->AddHeaderLine("Expect:");
    upload->AddHeaderLine("Content-Type: application/octet-stream");
    Run(*upload);
    EXPECT_EQ(upload->classified, MakeResultPair(kResultHttp, 403));
    // On this POST the notices add up to the 600000 bytes sent, not to the small 403 answer.
    EXPECT_EQ(upload->received, static_cast<std::int64_t>(upload->body.size()));
}

// However fast the bytes come, a notice reports every MiB, so that no more than that is
// written and not yet reported (the engine checks a block only once it is reported).
TEST_F(HttpTransferTest, ProgressNoticesComeForEveryMiBWhateverTheTime)
{
    // With the tick count frozen, no notice can come from elapsed time, so every notice here comes
    // from the byte threshold; a package three times kRecvProgressBytes must give at least three.
    platform::FreezeTickCount(5000000);
    auto download = Request(SourceUrl("download"));
    download->notifyProgress = true;
    Run(*download);
    // Restored before the assertions, so a failing ASSERT cannot leave the clock frozen for the
    // tests that follow.
    platform::UseRealTickCount();
    ASSERT_EQ(download->received, static_cast<std::int64_t>(package.size()));
    EXPECT_GE(static_cast<std::uint64_t>(download->notices), package.size() / CCurlBase::kRecvProgressBytes);
}

TEST_F(HttpTransferTest, AnErrorStatusAbortsTheBodyAndClassifiesAsHttp)
{
    // The download server answers 404; the worker refuses the body, curl reports that as
    // CURLE_WRITE_ERROR, and the classification still carries the HTTP status.
    deployment.SetSwitch("download", R"({"status": 404})");
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    Run(*request);

    EXPECT_EQ(request->doneType, kResultCurl);
    EXPECT_EQ(request->doneCode, CURLE_WRITE_ERROR);
    EXPECT_EQ(request->classified, MakeResultPair(kResultHttp, 404));
    EXPECT_TRUE(request->sink->bytes.empty());
    ASSERT_FALSE(request->headers.empty());
    for (const auto& header : request->headers) {
        EXPECT_EQ(header.status, 404);
        // No header map is passed on with an error status.
        EXPECT_EQ(header.headers.type(), ProtoValue::kNull);
    }
    // Both texts must match exactly as logged, spelling and double space included.
    EXPECT_EQ(log.Count(L"CCurlHttp::OnRecieveHeader HTTP error code:0 httpcode:404 "), 1u);
    EXPECT_EQ(log.Count(L"CCurlHttp::OnRecieveBody HTTP error  httpcode:404 "), 1u);
    // AwaitRequests waits until the server has logged that many requests; exactly one shows the
    // 404 was not retried.
    EXPECT_EQ(deployment.AwaitRequests("download", 1).size(), 1u);
}

TEST_F(HttpTransferTest, TheFinalStatusAfterAnInterimAnswerDecides)
{
    struct Case {
        const char* switches;
        std::int32_t finalStatus;
        std::uint64_t classified;
    };
    // Each case answers 100 first; the classification follows the status after it, and only a
    // final 200 keeps the body.
    const Case cases[] = {
        {R"({"interim_status": 100, "status": 500})", 500, MakeResultPair(kResultHttp, 500)},
        {R"({"interim_status": 100})", 200, MakeResultPair(kResultOk, 0)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        deployment.SetSwitch("download", testCase.switches);
        auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
        Run(*request);
        EXPECT_EQ(request->classified, testCase.classified);
        ASSERT_FALSE(request->headers.empty());
        EXPECT_EQ(request->headers.front().status, 100);
        EXPECT_EQ(request->headers.back().status, testCase.finalStatus);
        EXPECT_EQ(request->sink->bytes, testCase.finalStatus == 200 ? deployment.Info().configText : "");
    }
}

TEST_F(HttpTransferTest, FollowsARedirectWithOneHeaderMapForBothResponses)
{
    deployment.SetSwitch("download", R"({"redirect": "mirror2"})");
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    Run(*request);

    EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
    EXPECT_EQ(request->sink->bytes, deployment.Info().configText);
    ASSERT_EQ(request->headers.size(), 2u);
    EXPECT_EQ(request->headers[0].status, 302);
    EXPECT_EQ(request->headers[1].status, 200);
    // The second entry holds fields of both responses: the 302's Location beside the 200's
    // Content-Length.
    const ProtoValue& both = request->headers[1].headers;
    EXPECT_TRUE(both.has(L"Location"));
    EXPECT_EQ(both.get(L"Content-Length").string(), std::to_wstring(deployment.Info().configText.size()));
    EXPECT_TRUE(request->IsRedirected());
    EXPECT_EQ(request->primaryIp, "127.0.0.3");
    EXPECT_EQ(deployment.AwaitRequests("mirror2", 1).size(), 1u);
}

// A URL or a Location from the network never makes curl read a local file or speak another
// protocol.
TEST_F(HttpTransferTest, OnlyHttpAndHttpsAreSpokenAlsoAfterARedirect)
{
    const std::filesystem::path secret = testsupport::TestRoot() / "secret.txt";
    std::ofstream(secret) << "local secret";
    const std::string fileUrl = "file://" + secret.string();
    const struct {
        const char* what;
        std::string url;
        std::string redirect;
    } cases[] = {
        {"file URL", fileUrl, ""},
        {"redirect to a file", SourceUrl("download", secret.string()), "file://"},
        {"redirect to ftp", SourceUrl("download", "/x"), "ftp://127.0.0.1:9"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // An empty redirect resets the switches to {}; otherwise the server answers with a
        // Location pointing at the given target.
        deployment.SetSwitch("download", testCase.redirect.empty() ? std::string("{}")
                                                                   : R"({"redirect": ")" + testCase.redirect + R"("})");
        auto request = Request(testCase.url);
        Run(*request);
        EXPECT_EQ(request->doneType, kResultCurl);
        // curl refuses the scheme both for the first URL and for a Location, and the sink gets
        // nothing.
        EXPECT_EQ(request->doneCode, CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(request->sink->bytes, "");
    }
}

TEST_F(HttpTransferTest, AsksForExactlyTheRangeItWasGiven)
{
    struct Case {
        std::uint64_t start;
        std::uint64_t end;
        const char* range;
        std::size_t offset;
        std::size_t length;
    };
    const std::size_t size = package.size();
    // Start and end both 0 send no range; an end of 0 after a start is open-ended; equal ends ask
    // for one byte, so 10-10 keeps offset 10, length 1.
    const Case cases[] = {
        {0, 0, "", 0, size},
        {1000, 0, "bytes=1000-", 1000, size - 1000},
        {0, 499, "bytes=0-499", 0, 500},
        {10, 10, "bytes=10-10", 10, 1},
    };
    std::size_t logged = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.range);
        auto request = Request(SourceUrl("download"));
        request->SetRange(testCase.start, testCase.end);
        // rangeRequested is set apart from SetRange; when it is set, a 206 is expected instead of
        // a 200.
        request->rangeRequested = testCase.start > 0 || testCase.end > 0;
        Run(*request);
        EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
        ASSERT_EQ(request->headers.size(), 1u);
        EXPECT_EQ(request->headers[0].status, request->rangeRequested ? 206 : 200);
        // EXPECT_TRUE on == keeps a mismatch from printing both whole bodies.
        EXPECT_TRUE(request->sink->bytes == package.substr(testCase.offset, testCase.length));
        // logged grows by one per case, so each wait covers exactly the requests made so far and
        // lines.back() is this case's.
        const auto lines = deployment.AwaitRequests("download", ++logged);
        EXPECT_EQ(lines.back()["range"].asString(), testCase.range);
    }

    auto inverted = Request(SourceUrl("download"));
    // An end below the start ends as the user error kUserInvalidRange.
    inverted->SetRange(10, 5);
    Run(*inverted);
    EXPECT_EQ(inverted->doneType, kResultUser);
    EXPECT_EQ(inverted->doneCode, kUserInvalidRange);
    // The pause gives a stray request time to appear in the log; the count must still equal the
    // valid cases, so the inverted range never reached the server.
    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(deployment.Requests("download").size(), logged);
}

// Bytes 100-199 asked; the worker refuses whatever does not belong there, so the sink (a data
// file in the download engine) never gets bytes at the wrong place.
TEST_F(HttpTransferTest, NothingOutsideTheAskedRangeReachesTheSink)
{
    struct Case {
        const char* switches;
        std::uint64_t done;
        std::size_t kept;
    };
    // ignore_ranges ends as kHttpRangeIgnored with nothing kept; range_shift ends as
    // kUserWrongLength with nothing kept; range_extra ends with the same error but keeps the 100
    // asked bytes first.
    const Case cases[] = {
        {"{}", MakeResultPair(kResultCurl, CURLE_OK), 100},
        {R"({"ignore_ranges": true})", MakeResultPair(kResultHttp, kHttpRangeIgnored), 0},
        {R"({"range_shift": 50})", MakeResultPair(kResultUser, kUserWrongLength), 0},
        {R"({"range_extra": 50})", MakeResultPair(kResultUser, kUserWrongLength), 100},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        deployment.SetSwitch("download", testCase.switches);
        auto request = Request(SourceUrl("download"));
        request->SetRange(100, 199);
        request->rangeRequested = true;
        Run(*request);
        EXPECT_EQ(MakeResultPair(request->doneType, request->doneCode), testCase.done);
        EXPECT_TRUE(request->sink->bytes == package.substr(100, testCase.kept));
    }
    // Of the four cases, this log line is written only once.
    EXPECT_EQ(log.Count(L"httpcode==200 不支持断点续传"), 1u);
}

// HTTP/2 sends field names in lower case; they are found whatever their case.
TEST_F(HttpTransferTest, FieldNamesMatchWhateverTheirCase)
{
    deployment.SetSwitch("download", R"({"lower_case_fields": true})");
    auto request = Request(SourceUrl("download"));
    // Only SetRange is called here; rangeRequested stays false, and the 100 bytes still arrive.
    request->SetRange(100, 199);
    Run(*request);

    EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
    EXPECT_TRUE(request->sink->bytes == package.substr(100, 100));
    const ProtoValue& headers = request->headers.at(0).headers;
    EXPECT_EQ(headers.get(L"Content-Length").string(), L"100");
    // FindHeader finds the lower-case field under a mixed-case name, and returns null for a field
    // the answer does not have.
    ASSERT_NE(CCurlHttp::FindHeader(headers, L"content-RANGE"), nullptr);
    EXPECT_EQ(CCurlHttp::FindHeader(headers, L"content-RANGE")->string(),
              L"bytes 100-199/" + std::to_wstring(package.size()));
    EXPECT_EQ(CCurlHttp::FindHeader(headers, L"Location"), nullptr);
}

TEST_F(HttpTransferTest, PostsAMultipartFormTheLogServerAccepts)
{
    const std::string data = R"([{"id":0,"os":"Linux x64"}])";
    auto request = Request(deployment.Info().logUrl);
    request->SetMethod(CHttpBase::kMethodPost);
    // The sign field is the MD5 hex of a fixed key followed by the data; with it, the server
    // answers {"code":0} and stores the data as one report.
    request->AddFormField("sign", deployment::Md5::Hex("Bq7mLx2RtW9cNv4K" + data));
    request->AddFormField("data", data);
    Run(*request);

    EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
    EXPECT_EQ(request->headers.at(0).status, 200);
    EXPECT_EQ(request->sink->bytes, R"({"code":0})");
    const auto reports = deployment.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(reports[0]), data);
}

TEST_F(HttpTransferTest, APinnedRequestReachesTheAddressUnderTheHostName)
{
    const auto& info = deployment.Info();
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    request->SetIp(L"", L"127.0.0.2", info.httpPort);
    Run(*request);

    EXPECT_EQ(request->classified, MakeResultPair(kResultOk, 0));
    EXPECT_EQ(request->primaryIp, "127.0.0.2");
    const auto lines = deployment.AwaitRequests("mirror1", 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["host"].asString(), info.hosts.at("download") + ":" + std::to_string(info.httpPort));
    EXPECT_TRUE(deployment.Requests("download").empty());
}

TEST_F(HttpTransferTest, ARedirectCancelsThePinForTheNextAttempt)
{
    const auto& info = deployment.Info();
    // mirror1 answers with a redirect back to the download source.
    deployment.SetSwitch("mirror1", R"({"redirect": "download"})");
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    request->SetIp(L"", L"127.0.0.2", info.httpPort);
    Run(*request);

    EXPECT_EQ(request->headers.at(0).status, 302);
    EXPECT_TRUE(request->IsRedirected());
    // The first Run ends with the 302 and clears the pin, so the download source has not been
    // reached yet.
    EXPECT_TRUE(request->PinnedAddresses().empty());
    EXPECT_EQ(log.Count(L"取消指定ip"), 1u);
    EXPECT_TRUE(deployment.Requests("download").empty());

    // Submitting again follows the redirect without the pin, so the download source is reached at
    // its own address, 127.0.0.1.
    Run(*request);
    EXPECT_EQ(request->headers.back().status, 200);
    EXPECT_EQ(request->sink->bytes, info.configText);
    EXPECT_EQ(request->primaryIp, "127.0.0.1");
    EXPECT_EQ(deployment.AwaitRequests("download", 1).size(), 1u);
}

// Binding port 0 lets the system pick a free port; the acceptor closes on return, so the port is
// only likely to be free still when the server binds it.
std::uint16_t FreeLoopbackPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

// Another ordinary server, Python's http.server, started and stopped by this test. It knows no
// ranges: a range request gets the whole file, which the worker refuses.
TEST_F(HttpTransferTest, AnotherServerGivesTheWholeFileAndItsAnswerToARangeIsRefused)
{
    const std::filesystem::path python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        // Skipped rather than failed on hosts without python3.
        GTEST_SKIP() << "no " << python;
    }
    const auto directory = testsupport::TestRoot() / "python-server";
    std::filesystem::create_directories(directory);
    const std::string content = package.substr(0, 300000);
    std::ofstream(directory / "package.bin", std::ios::binary) << content;
    const std::string port = std::to_string(FreeLoopbackPort());
    const auto server = platform::StartHostProgram(
        {python.string(),
         {"python3", "-m", "http.server", port, "--bind", "127.0.0.1", "--directory", directory.string()}});
    ASSERT_NE(server, nullptr);
    const std::string url = "http://127.0.0.1:" + port + "/package.bin";

    auto whole = Request(url);
    // The server needs time to start listening: up to 100 attempts, 100 ms apart and the first
    // with no wait, until one ends with CURLE_OK.
    for (int attempt = 0; attempt < 100 && whole->doneCode != CURLE_OK; ++attempt) {
        PumpMessagesFor(std::chrono::milliseconds(attempt == 0 ? 0 : 100));
        Run(*whole);
    }
    EXPECT_EQ(whole->classified, MakeResultPair(kResultOk, 0));
    EXPECT_TRUE(whole->sink->bytes == content);

    auto ranged = Request(url);
    ranged->SetRange(100, 199);
    Run(*ranged);
    // http.server answers the range with 200 and the whole file, which the worker classifies as
    // kHttpRangeIgnored and keeps nothing of.
    EXPECT_EQ(ranged->headers.at(0).status, 200);
    EXPECT_EQ(MakeResultPair(ranged->doneType, ranged->doneCode), MakeResultPair(kResultHttp, kHttpRangeIgnored));
    EXPECT_TRUE(ranged->sink->bytes.empty());

    // Waiting up to 10 s after Terminate confirms that the server process has ended.
    server->Terminate(0);
    EXPECT_EQ(server->Wait(10000), platform::kWaitObject0);
}

}  // namespace
}  // namespace httptests
