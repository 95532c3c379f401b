/*
 * Tests CCurlWorkshop, which runs CCurlBase requests on a thread of its own and reports them to a
 * listener. The reports are started, header, recv, done with a code, and cancelled; the test
 * collects them by pumping messages until the recording listener has seen enough. SetUp calls
 * Init, each test starts the thread itself, and TearDown destroys the thread before UnInit.
 * Because the thread starts late, a test can add or withdraw requests while nothing is running
 * yet.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HttpTestSupport.h"
#include "http/CurlHttp.h"
#include "http/CurlWorkshop.h"

namespace httptests {
namespace {

// A workshop of its own whose requests report to a recording listener.
class CurlWorkshopTest : public DeploymentTest {
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        workshop.Init();
    }

    void TearDown() override
    {
        workshop.DestroyThread(platform::kInfinite);
        workshop.UnInit();
    }

    // A GET of `url` whose body goes into a RecordingSink.
    CRefPtr<CCurlHttp> Request(const std::string& url, bool withEasyHandle = true)
    {
        // The request owns its sink. The raw pointer kept in sinks stays usable only while that
        // request lives.
        CRefPtr<CCurlHttp> request(new CCurlHttp(&workshop, &listener));
        auto sink = std::make_unique<RecordingSink>();
        sinks.push_back(sink.get());
        request->SetSink(std::move(sink));
        // Without an easy handle, the request is one the workshop must refuse.
        if (!withEasyHandle) {
            return request;
        }
        CURL* easy = request->InitEasy();
        request->ResetForAttempt();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CCurlBase::HeaderCallback);
        // The header and write callbacks get the CCurlBase part of the request as their user
        // pointer, matching the class the callbacks belong to.
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, static_cast<CCurlBase*>(request.Get()));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CCurlBase::WriteCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<CCurlBase*>(request.Get()));
        return request;
    }

    bool PumpUntilEvents(const std::string& slot, std::size_t count)
    {
        return PumpMessagesUntil([this, &slot, count] { return listener.Count(slot) >= count; });
    }

    RecordingListener listener;
    CCurlWorkshop workshop;
    std::vector<RecordingSink*> sinks;
};

TEST_F(CurlWorkshopTest, AFinishedTransferIsReportedOnceAndItsHandleCleanedUp)
{
    workshop.StartThread();
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(request)));
    ASSERT_TRUE(PumpUntilEvents("done", 1));
    // Pumping a little longer shows that no second done follows the first.
    PumpMessagesFor(std::chrono::milliseconds(100));

    EXPECT_EQ(listener.events, (std::vector<std::string>{"started", "header 200", "done 0"}));
    // The easy handle is cleared once the finished transfer is reported.
    EXPECT_EQ(request->Easy(), nullptr);
    EXPECT_EQ(sinks[0]->bytes, deployment.Info().configText);
}

TEST_F(CurlWorkshopTest, ARequestWithdrawnBeforeThePassNeverStarts)
{
    auto request = Request(SourceUrl("download"));
    const CRefPtr<CCurlBase> base(request);
    ASSERT_TRUE(workshop.AddRequest(base));
    // The request is deactivated and withdrawn before the thread runs. Two cancelled events
    // follow, and the server never sees a request.
    request->Deactivate();
    ASSERT_TRUE(workshop.RemoveRequest(base));
    workshop.StartThread();

    ASSERT_TRUE(PumpUntilEvents("cancelled", 2));
    PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"cancelled", "cancelled"}));
    EXPECT_EQ(request->Easy(), nullptr);
    EXPECT_TRUE(deployment.Requests("download").empty());
}

TEST_F(CurlWorkshopTest, ARequestHandedInAgainAfterItsWithdrawalRuns)
{
    auto request = Request(SourceUrl("download", "/tvminiinstall.txt"));
    const CRefPtr<CCurlBase> base(request);
    // A withdrawal of a request not yet added does not stop the later add, which runs normally
    // with no cancelled event.
    ASSERT_TRUE(workshop.RemoveRequest(base));
    ASSERT_TRUE(workshop.AddRequest(base));
    workshop.StartThread();

    ASSERT_TRUE(PumpUntilEvents("done", 1));
    EXPECT_EQ(listener.Count("cancelled"), 0u);
    EXPECT_EQ(sinks[0]->bytes, deployment.Info().configText);
}

TEST_F(CurlWorkshopTest, ARefusedRequestFinishesWithAnError)
{
    LogCapture log;
    workshop.StartThread();
    auto withoutHandle = Request(SourceUrl("download"), false);
    auto elsewhere = Request(SourceUrl("download"));
    CURLM* otherMulti = curl_multi_init();
    // This easy handle already belongs to another multi handle, so adding it fails. The
    // handle-less request fails the same way; each gets a logged error and done 2.
    ASSERT_EQ(curl_multi_add_handle(otherMulti, elsewhere->Easy()), CURLM_OK);

    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(withoutHandle)));
    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(elsewhere)));
    ASSERT_TRUE(PumpUntilEvents("done", 2));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"done 2", "done 2"}));
    EXPECT_EQ(log.Count(L"curl_multi_add_handle error"), 2u);

    workshop.DestroyThread(platform::kInfinite);
    // The handle is detached from the other multi handle only after the workshop thread is gone,
    // and before that multi handle is cleaned up.
    curl_multi_remove_handle(otherMulti, elsewhere->Easy());
    curl_multi_cleanup(otherMulti);
}

TEST_F(CurlWorkshopTest, UnInitDropsRunningTransfersSilently)
{
    // The server stops sending after the headers, so the transfer is still running when the
    // workshop shuts down.
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    workshop.StartThread();
    auto request = Request(SourceUrl("download"));
    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(request)));
    ASSERT_TRUE(PumpUntilEvents("header", 1));

    workshop.DestroyThread(platform::kInfinite);
    workshop.UnInit();
    EXPECT_EQ(request->Easy(), nullptr);
    // After UnInit the workshop takes no more requests, and the dropped transfer never posts done.
    EXPECT_FALSE(workshop.AddRequest(CRefPtr<CCurlBase>(request)));
    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listener.Count("done"), 0u);
}

TEST_F(CurlWorkshopTest, NothingReachesTheSinkOnceTheStreamsAreClosed)
{
    // The rate limit keeps the body arriving slowly, so a recv arrives while the transfer is still
    // partway.
    deployment.SetSwitch("download", R"({"rate_limit": 262144})");
    workshop.StartThread();
    auto request = Request(SourceUrl("download"));
    request->SetNotifyProgress(true);
    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(request)));
    ASSERT_TRUE(PumpUntilEvents("recv", 1));

    request->Deactivate();
    // After CloseStreams the sink stops growing and has been closed exactly once; the transfer
    // ends as cancelled, not done.
    request->CloseStreams();
    const std::size_t kept = sinks[0]->bytes.size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, package.size());
    ASSERT_TRUE(PumpUntilEvents("cancelled", 1));
    PumpMessagesFor(std::chrono::milliseconds(300));
    EXPECT_EQ(sinks[0]->bytes.size(), kept);
    EXPECT_EQ(sinks[0]->closes, 1);
    EXPECT_EQ(listener.Count("done"), 0u);
    EXPECT_EQ(request->Easy(), nullptr);
}

}  // namespace
}  // namespace httptests

namespace httptests {
namespace {

// Counts into a counter that outlives it.
class CountingListener : public RecordingListener {
public:
    // The counter lives outside the listener, so it can still be read after the listener is
    // destroyed.
    explicit CountingListener(int& calls) : calls_(calls) {}
    void OnCurlDone(const CRefPtr<CCurlBase>& request, std::int32_t code) override
    {
        ++calls_;
        RecordingListener::OnCurlDone(request, code);
    }
    void OnCurlStarted(const CRefPtr<CCurlBase>& request, std::int32_t unused) override
    {
        ++calls_;
        RecordingListener::OnCurlStarted(request, unused);
    }

private:
    int& calls_;
};

TEST_F(CurlWorkshopTest, NotificationsQueuedForAListenerThatIsGoneAreDropped)
{
    int calls = 0;
    auto gone = std::make_unique<CountingListener>(calls);
    CRefPtr<CCurlHttp> request(new CCurlHttp(&workshop, gone.get()));
    CURL* easy = request->InitEasy();
    curl_easy_setopt(easy, CURLOPT_URL, SourceUrl("download", "/tvminiinstall.txt").c_str());
    // The request asks only for headers.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    ASSERT_TRUE(workshop.AddRequest(CRefPtr<CCurlBase>(request)));
    workshop.StartThread();
    // Once the server has logged the request, the workshop thread is destroyed and the listener
    // freed. Any notification still queued must then be dropped rather than delivered, so neither
    // started nor done is counted.
    ASSERT_TRUE(deployment.WaitForRequestLog([](const auto& lines) { return !lines.empty(); }));
    workshop.DestroyThread(platform::kInfinite);
    gone.reset();

    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace httptests
