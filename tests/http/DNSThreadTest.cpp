/*
 * Tests CDNSThread, which resolves one host name on its own thread and posts the code, output,
 * target and user data to a callback. The NameLookupTest base supplies the requester, the results
 * list, the resolvers and a DNS server whose behaviour can be switched. A new lookup replaces one
 * still pending, and destroying the thread ends a lookup without a result.
 */
#include <string>

#include "http/DNSThread.h"
#include "logger/Log.h"
#include "logger/LogCipher.h"
#include "nettool/DnsClient.h"
#include "nettool/NameLookupTest.h"
#include "platform/TickCount.h"
#include "support/TestHome.h"
#include "text/StringUtils.h"

namespace nettooltest {
namespace {

using namespace std::chrono_literals;

// Long enough for a lookup of one silent server to have timed out and posted, had it gone on.
constexpr auto kPastTimeout = std::chrono::milliseconds(CDnsClient::kAnswerTimeoutMs + 500);

class DNSThreadTest : public NameLookupTest {
protected:
    CDNSThread dnsThread;
};

TEST_F(DNSThreadTest, RefusesShortHostOrMissingOwner)
{
    // A two-character host or a null owner is refused at once. Three characters are enough.
    EXPECT_FALSE(dnsThread.StartLookup("ab", &requester, RecordLookupResult));
    EXPECT_FALSE(dnsThread.StartLookup("abc", nullptr, RecordLookupResult));
    ASSERT_TRUE(dnsThread.StartLookup("abc", &requester, RecordLookupResult));

    ASSERT_TRUE(AwaitResults(1));
    PumpMessagesFor(200ms);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].target, "abc");
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(results[0].output, deployment.Info().address);
}

TEST_F(DNSThreadTest, FirstResolverSilentSecondAnswersTwoAddresses)
{
    // The silent first resolver times out and the second answers, so one result arrives with both
    // addresses.
    UseResolvers({kSilentServer, server});
    ASSERT_TRUE(dnsThread.StartLookup(kTwoAddressHost, &requester, RecordLookupResult));

    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(results[0].userData, &requester);
    EXPECT_EQ(results[0].target, kTwoAddressHost);
    EXPECT_EQ(results[0].output, kTwoAddresses);
}

TEST_F(DNSThreadTest, NoResolverAnsweringGivesMinusOne)
{
    UseResolvers({kSilentServer, kSilentServer});
    ASSERT_TRUE(dnsThread.StartLookup(kTwoAddressHost, &requester, RecordLookupResult));

    ASSERT_TRUE(AwaitResults(1));
    // When no resolver answers, the code is -1 and the output is empty.
    EXPECT_EQ(results[0].code, -1);
    EXPECT_EQ(results[0].output, "");
}

TEST_F(DNSThreadTest, NewLookupEndsTheEarlierOne)
{
    deployment.SetDnsSwitch(R"({"mode": "silent"})");
    Requester first{&results};
    ASSERT_TRUE(dnsThread.StartLookup("first.vnmini.localhost", &first, RecordLookupResult));
    // The first query has reached the silent server before the switch, so the first lookup is
    // really pending.
    ASSERT_EQ(DnsQueriesAfterAtLeast(1), 1u);
    deployment.SetDnsSwitch(R"({"mode": "answer"})");

    Requester second{&results};
    ASSERT_TRUE(dnsThread.StartLookup(kTwoAddressHost, &second, RecordLookupResult));

    ASSERT_TRUE(AwaitResults(1));
    // Waiting past one timeout shows the replaced lookup never posts, and only the second owner
    // gets a result.
    PumpMessagesFor(kPastTimeout);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].userData, &second);
    EXPECT_EQ(results[0].output, kTwoAddresses);
}

TEST_F(DNSThreadTest, DestroyDuringLookupEndsItWithoutResult)
{
    const std::string logName = "dnsthread-stop.vnelog";
    ASSERT_TRUE(FileLogger::GetInstance()->Open(L"C:\\" + Utf8ToWide(logName)));
    deployment.SetDnsSwitch(R"({"mode": "silent"})");
    ASSERT_TRUE(dnsThread.StartLookup(kTwoAddressHost, &requester, RecordLookupResult));
    ASSERT_EQ(DnsQueriesAfterAtLeast(1), 1u);

    const std::uint32_t start = platform::GetTickCount();
    // Even with a lookup waiting on a silent server, a 100 ms stop returns well within a second.
    dnsThread.DestroyThread(100);
    EXPECT_LT(platform::GetTickCount() - start, 1000u);

    PumpMessagesFor(kPastTimeout);
    EXPECT_TRUE(results.empty());
    // The lookup ended by itself: the owner did not have to terminate it.
    VN_INFO(L"DNSThreadTest end of stop");
    // The marker being the last line shows the log was written up to this point. No line may carry
    // the thread-end timeout message.
    const auto log = ReadLogRecords(testsupport::ReadFileBytes(testsupport::TestRoot() / "c" / logName));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find(L"DNSThreadTest end of stop"), std::wstring::npos);
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.find(L"线程结束超时"), std::wstring::npos) << WideToUtf8(line);
    }
}

}  // namespace
}  // namespace nettooltest
