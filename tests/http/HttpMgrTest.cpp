/*
 * Tests CHttpMgr scheduling with TestRequest objects. Most tests run on the download transport
 * against the deployment's download source, with frozen tick counts and explicit CheckTimeouts and
 * CheckRetries calls deciding when timeouts and retries fire. The last two tests use a bare
 * CHttpMgr with no workshop, so TestRequest's startAnswer or a retry wait keeps any real transfer
 * from starting. They cover the limit of ten running requests, idle timeouts, the retry delay,
 * shutdown detaching listed requests, failed starts, priority order and duplicate adds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "HttpTestSupport.h"
#include "http/CurlWorkshop.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/TickCount.h"

namespace httptests {
namespace {

class HttpMgrTest : public DeploymentTest {
protected:
    void SetUp() override
    {
        DeploymentTest::SetUp();
        // Started after the base SetUp has started the dispatcher and deployment.
        InitDownloadTransport();
    }

    void TearDown() override
    {
        ShutdownDownloadTransport();
        platform::UseRealTickCount();
    }

    std::unique_ptr<TestRequest> Request()
    {
        // Each request fetches the download source's install text.
        return std::make_unique<TestRequest>(DownloadWorkshop(), DownloadHttpMgr(),
                                             SourceUrl("download", "/tvminiinstall.txt"));
    }

    LogCapture log;
};

TEST_F(HttpMgrTest, RunsTenAtOnceAndStartsTheEleventhWhenOneLeaves)
{
    // Stalled answers keep every started request running.
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    std::vector<std::unique_ptr<TestRequest>> requests;
    for (int i = 0; i < 11; ++i) {
        requests.push_back(Request());
        requests.back()->Submit(DownloadHttpMgr());
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(requests[i]->IsStarted()) << i;
    }
    EXPECT_FALSE(requests[10]->IsStarted());
    EXPECT_EQ(DownloadHttpMgr()->Running(), 10);
    // The eleventh Add exceeds the limit and logs this line once.
    EXPECT_EQ(log.Count(L"CHttpMgr::Schedule() 任务数超标 running:10 max:10 total:11"), 1u);
    // Waits until each of the first ten has received headers, so all of them are mid-transfer.
    ASSERT_TRUE(PumpMessagesUntil([&requests] {
        return std::all_of(requests.begin(), requests.begin() + 10, [](const auto& r) { return !r->headers.empty(); });
    }));

    requests[3]->Stop();
    // Stopping one running request starts the waiting one at once, keeping ten running.
    EXPECT_TRUE(requests[10]->IsStarted());
    EXPECT_EQ(DownloadHttpMgr()->Running(), 10);

    // Kept alive but out of the list checked below; it must never complete.
    const std::unique_ptr<TestRequest> stopped = std::move(requests[3]);
    requests.erase(requests.begin() + 3);
    deployment.SetSwitch("download", "{}");
    ASSERT_TRUE(PumpMessagesUntil([&requests] {
        return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->done; });
    }));
    for (const auto& request : requests) {
        EXPECT_EQ(request->sink->bytes, deployment.Info().configText);
    }
    EXPECT_FALSE(stopped->done);
    EXPECT_EQ(DownloadHttpMgr()->Running(), 0);
    EXPECT_TRUE(DownloadHttpMgr()->Requests().empty());
}

// Also when the request started at a tick whose low 32 bits were 0.
TEST_F(HttpMgrTest, FailsARequestIdleForLongerThanItsTimeout)
{
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    // The second start tick is 2^32, whose low 32 bits are 0; LastActive still has to count as
    // set.
    for (const std::uint64_t start : {std::uint64_t{5000000}, std::uint64_t{1} << 32}) {
        SCOPED_TRACE(start);
        platform::FreezeTickCount(start);
        auto request = Request();
        request->SetIdleTimeout(16000);
        request->Submit(DownloadHttpMgr());
        ASSERT_TRUE(PumpMessagesUntil([&request] { return !request->headers.empty(); }));
        // LastActive holds the start tick truncated to 32 bits.
        EXPECT_EQ(request->LastActive(), static_cast<std::uint32_t>(start));

        // Exactly the 16000 ms timeout does not fail the request; one more tick does.
        platform::AdvanceTickCount(16000);
        DownloadHttpMgr()->CheckTimeouts();
        EXPECT_FALSE(request->done);
        platform::AdvanceTickCount(1);
        DownloadHttpMgr()->CheckTimeouts();
        EXPECT_TRUE(request->done);
        EXPECT_EQ(request->doneType, kResultUser);
        EXPECT_EQ(request->doneCode, kUserIdleTimeout);
        // A timed-out request no longer reports activity.
        EXPECT_FALSE(request->LastActive());
    }
}

TEST_F(HttpMgrTest, StartsARetryOnlyAfterItsDelay)
{
    platform::FreezeTickCount(7000000);
    auto request = Request();
    // Waiting for its retry, the request is listed by Add but not started.
    request->BeginRetryWait();
    request->Submit(DownloadHttpMgr());
    EXPECT_FALSE(request->IsStarted());

    // 500 ms is not enough; 501 ms starts it.
    platform::AdvanceTickCount(500);
    DownloadHttpMgr()->CheckRetries();
    EXPECT_FALSE(request->IsStarted());
    platform::AdvanceTickCount(1);
    DownloadHttpMgr()->CheckRetries();
    EXPECT_TRUE(request->IsStarted());
    EXPECT_FALSE(request->IsRetryWaiting());
    ASSERT_TRUE(PumpMessagesUntil([&request] { return request->done; }));
    EXPECT_EQ(request->sink->bytes, deployment.Info().configText);
}

TEST_F(HttpMgrTest, ShutdownLeavesListedRequestsWithoutTransport)
{
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    auto request = Request();
    request->Submit(DownloadHttpMgr());
    ASSERT_TRUE(PumpMessagesUntil([&request] { return !request->headers.empty(); }));

    ShutdownDownloadTransport();
    // Shutdown clears the request's manager and workshop and leaves it unstarted; Stop still
    // returns true.
    EXPECT_EQ(request->Manager(), nullptr);
    EXPECT_EQ(request->Workshop(), nullptr);
    EXPECT_FALSE(request->IsStarted());
    EXPECT_TRUE(request->Stop());
    EXPECT_FALSE(request->IsStarted());
}

TEST(HttpMgrSchedulingTest, ANothingToTransferStartCountsAsSuccessAndTheWalkRestarts)
{
    LogCapture log;
    CHttpMgr mgr;
    TestRequest finished(nullptr, &mgr, "http://h/a");
    // A nonzero startAnswer is returned by Start in place of starting a transfer.
    finished.startAnswer = MakeResultPair(kResultUser, kUserNothingToTransfer);
    TestRequest failing(nullptr, &mgr, "http://h/b");
    failing.startAnswer = MakeResultPair(kResultSys, 5);
    TestRequest normal(nullptr, &mgr, "http://h/c");
    normal.SetPriority(1);

    // A start failing with kResultSys/5 completes the request at once with that result.
    failing.Submit(&mgr);
    EXPECT_TRUE(failing.done);
    EXPECT_EQ(failing.doneType, kResultSys);
    EXPECT_EQ(failing.doneCode, 5);

    finished.Submit(&mgr);
    normal.Submit(&mgr);
    // kUserNothingToTransfer from Start completes it as kResultOk/0, and scheduling goes on to
    // start the next request.
    EXPECT_TRUE(finished.done);
    EXPECT_EQ(finished.doneType, kResultOk);
    EXPECT_EQ(finished.doneCode, 0);
    EXPECT_TRUE(normal.IsStarted());
    // Only the running request stays listed.
    EXPECT_EQ(mgr.Requests(), std::vector<CHttpBase*>{&normal});
    // One log line per failed start: the kResultSys one and the nothing-to-transfer one.
    EXPECT_EQ(log.Count(L"CHttpMgr::Schedule 有调度任务开始失败，重新调度"), 2u);
}

TEST(HttpMgrSchedulingTest, StartsHigherPriorityFirstAndIgnoresASecondAdd)
{
    LogCapture log;
    CHttpMgr mgr;
    std::vector<std::unique_ptr<TestRequest>> requests;
    for (int i = 0; i < 12; ++i) {
        requests.push_back(std::make_unique<TestRequest>(nullptr, &mgr, "http://h/" + std::to_string(i)));
        requests.back()->SetPriority(i >= 10 ? 1 : 0);
        // Retry-waiting requests are listed but not started, so all twelve can be added before
        // scheduling.
        requests.back()->BeginRetryWait();
        requests.back()->Submit(&mgr);
    }
    const std::uint64_t id = requests[0]->Id();
    // A second Add of a listed request returns its existing id and logs the URL.
    EXPECT_EQ(mgr.Add(requests[0].get()), id);
    EXPECT_EQ(log.Count(L"http请求重复添加 url:http://h/0"), 1u);
    // Ids are handed out consecutively in their low 32 bits.
    EXPECT_EQ(static_cast<std::uint32_t>(requests[1]->Id()), static_cast<std::uint32_t>(id) + 1);

    for (const auto& request : requests) {
        request->EndRetryWait();
    }
    // With the limit of ten, both priority-1 requests start first and then the first eight of
    // priority 0; 8 and 9 wait.
    mgr.Schedule();
    EXPECT_TRUE(requests[10]->IsStarted());
    EXPECT_TRUE(requests[11]->IsStarted());
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(requests[i]->IsStarted()) << i;
    }
    EXPECT_FALSE(requests[8]->IsStarted());
    EXPECT_FALSE(requests[9]->IsStarted());
}

}  // namespace
}  // namespace httptests
