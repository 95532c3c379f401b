/*
 * Tests the HTTP request base through TestRequest. It covers joining a query onto the URL, turning
 * result statistics into a type and code pair, pinning connections to one address, the retry wait,
 * and Start's guards against a second start and an inverted range.
 */
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "http/ResultPair.h"
#include "platform/TickCount.h"

namespace httptests {
namespace {

TEST(HttpBaseTest, AppendsTheQueryWithTheRightSeparator)
{
    struct Case {
        const char* url;
        const wchar_t* query;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"http://h/a?x=1", L"y=2", L"http://h/a?x=1&y=2"},
        {"http://h/a", L"y=2", L"http://h/a?y=2"},
        {"http://h/a?", L"y=2", L"http://h/a?y=2"},
        {"http://h/a?x=1&", L"y=2", L"http://h/a?x=1&y=2"},
        {"http://h/a?x=1", L"", L"http://h/a?x=1"},
    };
    // '&' is added when the URL already has parameters and '?' when it has none. Nothing is added
    // after a trailing '?' or '&', and an empty query leaves the URL as it is.
    for (const auto& testCase : cases) {
        TestRequest request(nullptr, nullptr, testCase.url);
        request.SetQuery(testCase.query);
        EXPECT_EQ(request.BuildUrl(), testCase.expected) << testCase.url;
    }
}

class ClassifyingRequest : public TestRequest {
public:
    ClassifyingRequest() : TestRequest(nullptr, nullptr, "http://h/") {}
    void SetResult(const ProtoValue& result) { result_ = result; }
};

// Builds statistics shaped as {name: {"code": n}} for each pair.
ProtoValue Statistics(std::initializer_list<std::pair<const wchar_t*, int>> entries)
{
    ProtoValue result(ProtoValue::kObject);
    for (const auto& [name, code] : entries) {
        result[name][L"code"] = ProtoValue(code);
    }
    return result;
}

TEST(HttpBaseTest, ClassifiesTheResultStatistics)
{
    struct Case {
        ProtoValue statistics;
        std::int32_t type;
        std::int32_t code;
    };
    const Case cases[] = {
        {Statistics({{L"http", 200}, {L"curl", 28}}), kResultCurl, 28},
        {Statistics({{L"http", 503}, {L"curl", 23}}), kResultHttp, 503},
        {Statistics({{L"http", 404}, {L"sys", 5}}), kResultSys, 5},
        {Statistics({{L"user", 3002}, {L"curl", 28}}), kResultUser, 3002},
        {Statistics({{L"http", 302}, {L"curl", 0}}), kResultOk, 0},
        {ProtoValue(ProtoValue::kObject), kResultOk, 0},
        {ProtoValue(), kResultOk, 0},
    };
    // sys wins over an http error, an http error wins over curl, and user wins over curl. An http
    // 200 or 302 with curl 0 counts as ok, and so do empty or null statistics.
    for (const auto& testCase : cases) {
        ClassifyingRequest request;
        request.SetResult(testCase.statistics);
        const std::uint64_t pair = request.Classify();
        EXPECT_EQ(ResultPairType(pair), testCase.type);
        EXPECT_EQ(ResultPairCode(pair), testCase.code);
    }
}

TEST(HttpBaseTest, PinsEveryConnectionToTheAddressUntilCleared)
{
    TestRequest request(nullptr, nullptr, "https://download.vnmini.localhost/tvinstaller.exe");
    request.SetIp(L"", L"10.1.2.3", 443);
    // Each pin takes the form "::address:port" and replaces the previous one. An empty address
    // clears it.
    EXPECT_EQ(request.PinnedAddresses(), std::vector<std::string>{"::10.1.2.3:443"});
    request.SetIp(L"", L"127.0.0.2", 18080);
    EXPECT_EQ(request.PinnedAddresses(), std::vector<std::string>{"::127.0.0.2:18080"});
    request.SetIp(L"", L"", 443);
    EXPECT_TRUE(request.PinnedAddresses().empty());
}

TEST(HttpBaseTest, RetryIsDueMoreThan500MsAfterTheWaitBegan)
{
    // The second start lies 256 ticks below the 32-bit wrap, so 501 ms later the tick reads 245.
    // The wait still has to count as 501 ms.
    for (const std::uint64_t begin : {std::uint64_t{1000000}, std::uint64_t{0xFFFFFF00}}) {
        platform::FreezeTickCount(begin);
        TestRequest request(nullptr, nullptr, "http://h/");
        request.BeginRetryWait();
        platform::AdvanceTickCount(500);
        // Exactly 500 ms is not yet due; 501 ms is.
        EXPECT_FALSE(request.IsRetryDue()) << begin;
        platform::AdvanceTickCount(1);
        EXPECT_TRUE(request.IsRetryDue()) << begin;
    }
    platform::UseRealTickCount();
}

TEST(HttpBaseTest, StartsOnceAndRefusesAnInvertedRange)
{
    TestRequest request(nullptr, nullptr, "http://h/");
    EXPECT_EQ(request.Start(), MakeResultPair(kResultOk, 0));
    // A second Start is refused as already started and does not add to the attempt count.
    EXPECT_EQ(request.Start(), MakeResultPair(kResultUser, kUserAlreadyStarted));
    EXPECT_EQ(request.Attempts(), 1);
    request.Stop();

    request.SetRange(10, 5);
    // An end before the start is refused, and the request stays unstarted.
    EXPECT_EQ(request.Start(), MakeResultPair(kResultUser, kUserInvalidRange));
    EXPECT_FALSE(request.IsStarted());
}

}  // namespace
}  // namespace httptests
