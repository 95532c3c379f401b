/*
 * Runs CHttpDownloadPeer against the local deployment's HTTP server and checks, through the events
 * the PeerTest fixture records, how a block is requested, written, retried and finished. Each test
 * starts a block on a fresh zero-filled data file and pumps messages and due retries until the
 * block-done event. It then compares the Range header the server logged, and the file's bytes,
 * against the package. Server behaviour is chosen per test with deployment.SetSwitch. Two tests
 * freeze the tick count, so time-outs, retry delays and speed samples move only when the test
 * advances it.
 */
#include "PeerTestSupport.h"

#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "peer/HttpDownloadPeer.h"
#include "platform/TickCount.h"
#include "support/MessagePump.h"

#include <algorithm>

namespace peertests {
namespace {

using HttpDownloadPeerTest = PeerTest;

TEST_F(HttpDownloadPeerTest, ResumedBlockFetchesOnlyItsMissingPartIntoPlace)
{
    const std::wstring data = CreateDataFile("resume.tvdt");
    // The third value seeds the block's written count, so only 400000..1310719 is requested. When
    // the block is done, completed covers the whole block: inclusive end 1310719 plus one gives
    // 1310720.
    DownloadBlock block{0, 1310719, 400000};
    CHttpDownloadPeer peer(PackageUrl(), data, false);
    peer.SetTaskKey(L"key");
    ASSERT_TRUE(peer.StartBlock(&block));
    // IsBusy holds from StartBlock until the block is done; the check after the event confirms
    // that it clears.
    EXPECT_TRUE(peer.IsBusy());
    ASSERT_TRUE(AwaitEvent(kEventBlockDone));

    // A successful block emits the server address first and block-done last, with both result
    // values zero and nothing in between.
    EXPECT_EQ(EventIds(), (std::vector<std::int32_t>{kEventServerIp, kEventBlockDone}));
    EXPECT_EQ(events.back().a, 0);
    EXPECT_EQ(events.back().b, 0);
    EXPECT_EQ(events.front().info.get(L"server_ip").string(), L"127.0.0.1");
    EXPECT_EQ(CDownloadPeer::FromEventInfo(events.back().info), &peer);
    EXPECT_FALSE(peer.IsBusy());
    EXPECT_EQ(block.completed, 1310720U);
    const auto requests = deployment.AwaitRequests("download", 1);
    EXPECT_EQ(requests.back()["range"].asString(), "bytes=400000-1310719");
    const std::string bytes = DataBytes("resume.tvdt");
    // The first 400000 bytes stay zero because the seeded part counts as already on disk and is
    // not fetched again. The next two checks show that fetched bytes land at their own offsets and
    // nothing past the block's end is touched.
    EXPECT_EQ(bytes.substr(0, 400000), std::string(400000, '\0'));
    EXPECT_TRUE(bytes.substr(400000, 910720) == package.substr(400000, 910720));
    EXPECT_EQ(bytes.substr(1310720), std::string(package.size() - 1310720, '\0'));
    EXPECT_EQ(peer.GetSourceName(), L"127.0.0.1");
}

TEST_F(HttpDownloadPeerTest, AnswersThatDoNotFitTheRangeFailTheBlockForGood)
{
    // Each case makes the server misbehave, and the block must end with that failure's type and
    // code and no retry.
    struct Case {
        const char* switches;
        std::int32_t type;
        std::int32_t code;
    };
    // Ignored ranges fail as an HTTP-type result. A body 10 bytes short or long is a user-type
    // length mismatch. A 404 keeps its status as the code.
    const Case cases[] = {
        {R"({"ignore_ranges": true})", kResultHttp, CHttpDownloadPeer::kCodeRangeIgnored},
        {R"({"length_delta": -10})", kResultUser, CHttpDownloadPeer::kCodeLengthMismatch},
        {R"({"length_delta": 10})", kResultUser, CHttpDownloadPeer::kCodeLengthMismatch},
        {R"({"status": 404})", kResultHttp, 404},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        // Events are cleared and a new file is made in each pass, so each case's checks see only
        // its own run.
        events.clear();
        deployment.SetSwitch("download", testCase.switches);
        const std::wstring data = CreateDataFile("faults.tvdt");
        // The second block, bytes 1310720..2621439, starting with nothing written.
        DownloadBlock block{1310720, 2621439, 0};
        CHttpDownloadPeer peer(PackageUrl(), data, false);
        ASSERT_TRUE(peer.StartBlock(&block));
        ASSERT_TRUE(AwaitEvent(kEventBlockDone));
        EXPECT_EQ(events.back().a, testCase.type);
        EXPECT_EQ(events.back().b, testCase.code);
        const auto ids = EventIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), kEventRetry), 0);
        EXPECT_FALSE(peer.IsBusy());
        // Whatever the answer held, nothing lands outside the block.
        const std::string bytes = DataBytes("faults.tvdt");
        ASSERT_EQ(bytes.size(), package.size());
        EXPECT_EQ(bytes.substr(0, 1310720), std::string(1310720, '\0'));
        EXPECT_EQ(bytes.substr(2621440), std::string(package.size() - 2621440, '\0'));
    }
}

// A body that stops short is a failure whether or not its length was announced: without one,
// the closed connection alone tells curl the body ended.
TEST_F(HttpDownloadPeerTest, EveryRetryResumesAtTheWrittenOffsetAndTheThirdFailureIsFinal)
{
    // The server's request log keeps growing across both passes, so seen skips the lines of the
    // earlier pass when indexing.
    std::size_t seen = 0;
    for (const char* switches : {R"({"drop_after": 300000})", R"({"drop_after": 300000, "no_length": true})"}) {
        SCOPED_TRACE(switches);
        events.clear();
        deployment.SetSwitch("download", switches);
        const std::wstring data = CreateDataFile("drops.tvdt");
        DownloadBlock block{0, 1310719, 0};
        CHttpDownloadPeer peer(PackageUrl(), data, false);
        ASSERT_TRUE(peer.StartBlock(&block));
        ASSERT_TRUE(AwaitEvent(kEventBlockDone));

        std::vector<std::int64_t> retryTimes;
        for (const auto& event : events) {
            if (event.id == kEventRetry) {
                EXPECT_EQ(event.info.get(L"et").integer(), kResultCurl);
                retryTimes.push_back(event.info.get(L"times").integer());
            }
        }
        // The two retries are numbered 1 and 2 and carry the curl result type. The third failure
        // ends the block with kResultCurl instead of a third retry.
        EXPECT_EQ(retryTimes, (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(events.back().a, kResultCurl);
        // Each of the three attempts writes 300000 bytes before the drop, so 3 × 300000 = 900000
        // is kept. Each range starts where the last write ended: 0, 300000, 600000.
        EXPECT_EQ(block.completed, 900000U);
        const auto requests = deployment.AwaitRequests("download", seen + 3);
        ASSERT_EQ(requests.size(), seen + 3);
        EXPECT_EQ(requests[seen]["range"].asString(), "bytes=0-1310719");
        EXPECT_EQ(requests[seen + 1]["range"].asString(), "bytes=300000-1310719");
        EXPECT_EQ(requests[seen + 2]["range"].asString(), "bytes=600000-1310719");
        EXPECT_TRUE(DataBytes("drops.tvdt").substr(0, 900000) == package.substr(0, 900000));
        seen = requests.size();
    }
}

// Progress notices go out at most every 10 ms, so most of a burst that ends in a stall is
// still unreported when the idle time-out withdraws the request; the retry must not fetch it
// again, nor may the block forget it was written.
TEST_F(HttpDownloadPeerTest, RetryAfterAnIdleTimeOutResumesAfterEveryWrittenByte)
{
    // A frozen count lets only the first notice of the burst out.
    platform::FreezeTickCount(1000000);
    deployment.SetSwitch("download", R"({"stall_after": 500000})");
    const std::wstring data = CreateDataFile("stall.tvdt");
    DownloadBlock block{0, 1310719, 0};
    CHttpDownloadPeer peer(PackageUrl(), data, false);
    ASSERT_TRUE(peer.StartBlock(&block));
    // The first notice seen also means the request's start was, which arms the idle time-out.
    ASSERT_TRUE(testsupport::PumpMessagesUntil([this, &block] {
        return block.completed > 0 && DataBytes("stall.tvdt").compare(0, 500000, package, 0, 500000) == 0;
    }));
    // Moving the frozen clock past kIdleTimeoutMs and checking time-outs withdraws the request.
    // Completed must then count all 500000 written bytes, not just the last reported value.
    platform::AdvanceTickCount(CHttpDownloadPeer::kIdleTimeoutMs + 1);
    DownloadHttpMgr()->CheckTimeouts();
    EXPECT_EQ(block.completed, 500000U);
    // Clears the stall so the retry succeeds. Advancing past kRetryDelayMs makes the retry due,
    // and AwaitEvent's CheckRetries starts it.
    deployment.SetSwitch("download", "{}");
    platform::AdvanceTickCount(CHttpBase::kRetryDelayMs + 1);
    ASSERT_TRUE(AwaitEvent(kEventBlockDone));
    platform::UseRealTickCount();

    EXPECT_EQ(events.back().a, 0);
    EXPECT_EQ(block.completed, 1310720U);
    const auto requests = deployment.AwaitRequests("download", 2);
    // The retry must ask for bytes beginning right after the 500000 already written.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                            [](const auto& line) { return line["range"].asString() == "bytes=500000-1310719"; }));
    EXPECT_TRUE(DataBytes("stall.tvdt").compare(0, 1310720, package, 0, 1310720) == 0);
}

TEST_F(HttpDownloadPeerTest, PinnedSourceRedirectedRetriesAtTheLocationWithoutThePin)
{
    // mirror1 answers the request with a redirect to the download host.
    deployment.SetSwitch("mirror1", R"({"redirect": "download"})");
    const std::wstring data = CreateDataFile("redirect.tvdt");
    DownloadBlock block{0, 1310719, 0};
    CHttpDownloadPeer peer(PackageUrl(), data, true);
    peer.SetIp(L"", L"127.0.0.2", static_cast<std::uint16_t>(deployment.Info().httpPort));
    EXPECT_EQ(peer.GetSourceName(), L"127.0.0.2");
    ASSERT_TRUE(peer.StartBlock(&block));
    ASSERT_TRUE(AwaitEvent(kEventBlockDone));

    std::vector<std::int32_t> ids = EventIds();
    // With server-address events set aside, the order must be redirect, retry, block done.
    std::erase(ids, kEventServerIp);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{kEventRedirect, kEventRetry, kEventBlockDone}));
    const auto& redirect = *std::find_if(events.begin(), events.end(), [](const auto& e) { return e.id == kEventRedirect; });
    EXPECT_EQ(redirect.info.get(L"log_name").string(), L"127.0.0.2");
    const std::wstring location = redirect.info.get(L"location").string();
    EXPECT_NE(location.find(L"download.vnmini.localhost"), std::wstring::npos);
    const auto& retry = *std::find_if(events.begin(), events.end(), [](const auto& e) { return e.id == kEventRetry; });
    // A redirect on a pinned source is retried as a user-type failure with kCodePinnedRedirect.
    // The pin is then dropped, and the URL and source name follow the location.
    EXPECT_EQ(retry.info.get(L"et").integer(), kResultUser);
    EXPECT_EQ(retry.info.get(L"ec").integer(), CHttpDownloadPeer::kCodePinnedRedirect);
    EXPECT_EQ(events.back().a, 0);
    EXPECT_FALSE(peer.IsPinned());
    EXPECT_TRUE(peer.PinnedAddresses().empty());
    EXPECT_EQ(peer.GetUrl(), location);
    EXPECT_EQ(peer.GetSourceName(), L"download.vnmini.localhost");
    // The retry fetches the whole block from offset 0, since nothing was written before the
    // redirect.
    EXPECT_EQ(deployment.AwaitRequests("download", 1).back()["range"].asString(), "bytes=0-1310719");
    EXPECT_TRUE(DataBytes("redirect.tvdt").substr(0, 1310720) == package.substr(0, 1310720));
}

TEST_F(HttpDownloadPeerTest, SpeedMeterAveragesTheLastTenSamples)
{
    platform::FreezeTickCount(1000000);
    CHttpDownloadPeer peer(PackageUrl(), L"C:\\unused.tvdt", false);
    std::vector<std::uint32_t> averages;
    // Two seconds without data, then 11000 bytes each second, with a sample taken after each
    // frozen second.
    for (int second = 1; second <= 12; ++second) {
        peer.OnData(second <= 2 ? 0 : 11000);
        platform::AdvanceTickCount(1000);
        averages.push_back(peer.Sample());
    }
    platform::UseRealTickCount();
    EXPECT_EQ(averages[0], 0U);
    // After three samples (0, 0, 11000), integer division gives 11000 / 3 = 3666. By the twelfth
    // sample only the last ten count, all 11000, so the zeros have left the mean.
    EXPECT_EQ(averages[2], 3666U);
    EXPECT_EQ(averages[11], 11000U);
}

}  // namespace
}  // namespace peertests
