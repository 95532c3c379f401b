#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/JsonText.h"

#include <curl/curl.h>
#include <httplib.h>

#include <future>

namespace toolstests {
namespace {

using SourceRateBudgetTest = DeploymentTest;

constexpr std::int64_t kRate = 1'000'000;
constexpr std::uint64_t kEach = 300'000;

// Times are the server's own: the "ms" of its request log lines. A HEAD (no body, so no
// budget) marks the moment before the measured requests start.
TEST_F(SourceRateBudgetTest, ConnectionsToOneLimitedSourceShareOneBudgetFromTheFirstByte)
{
    const auto control = deployment.Info().controlUrl;
    httplib::Client client("127.0.0.1", std::stoi(control.substr(control.rfind(':') + 1)));
    const auto changed =
        client.Post("/__control", R"({"sources": {"mirror1": {"source_rate_limit": 1000000}}})", "application/json");
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200);
    EXPECT_EQ((*deployment::ParseJson(changed->body))["sources"]["mirror1"]["source_rate_limit"].asInt64(), kRate);

    const auto url = deployment.Info().packageUrl;
    ASSERT_EQ(Fetch({.url = url, .connectTo = "127.0.0.2", .headOnly = true}).status, 200);
    const auto marked = deployment.AwaitRequests("mirror1", 1).back()["ms"].asInt64();

    // Alone, one connection at the rate: its bytes are paid for before they go out.
    const auto alone = Fetch({.url = url, .range = "0-99999", .connectTo = "127.0.0.2"});
    ASSERT_EQ(alone.curlCode, CURLE_OK);
    EXPECT_TRUE(alone.body == package.substr(0, 100000));
    const auto aloneDone = deployment.AwaitRequests("mirror1", 2).back()["ms"].asInt64();
    EXPECT_GE(aloneDone - marked, 100);

    // Two at once: each would need 300 ms on a limit of its own; sharing, both take about 600.
    auto fetchPart = [&](std::uint64_t first) {
        return Fetch({.url = url,
                      .range = std::to_string(first) + "-" + std::to_string(first + kEach - 1),
                      .connectTo = "127.0.0.2"});
    };
    auto one = std::async(std::launch::async, fetchPart, 0);
    auto other = std::async(std::launch::async, fetchPart, kEach);
    const auto results = {one.get(), other.get()};
    for (const auto& result : results) {
        EXPECT_EQ(result.curlCode, CURLE_OK);
        EXPECT_EQ(result.body.size(), kEach);
    }
    const auto lines = deployment.AwaitRequests("mirror1", 4);
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(lines[i]["bytes"].asUInt64(), kEach);
        EXPECT_GE(lines[i]["ms"].asInt64() - aloneDone, 550) << lines[i].toStyledString();
    }
    EXPECT_GE(std::max(lines[2]["ms"].asInt64(), lines[3]["ms"].asInt64()) - aloneDone, 600);

    // Other sources are not held back.
    const auto free = Fetch({.url = url, .range = "0-999999"});
    EXPECT_EQ(free.curlCode, CURLE_OK);
    EXPECT_EQ(free.body.size(), 1000000u);
}

}  // namespace
}  // namespace toolstests
