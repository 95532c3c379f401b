/*
 * Tests the fault switches of the local deployment's sources. A test sets a per-source JSON switch
 * through SetSwitch or the control endpoint, fetches with curl, then compares the curl code,
 * status and body with the fixture's package. Requests that complete are checked in the source's
 * request log. Where a table of switches is run, each case clears its switch at the end so the
 * next one starts from none.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/JsonText.h"

#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <thread>

namespace toolstests {
namespace {

using SourceFaultsTest = DeploymentTest;
using namespace std::chrono_literals;

// Each case is fetched through mirror1 with the switch on, then from the default address with no
// switch.
TEST_F(SourceFaultsTest, EachSwitchChangesTheAnswerOfItsSourceOnly)
{
    struct Case {
        const char* switches;
        std::string range;
        int curlCode;
        long status;
        std::uint64_t bodyLength;  // of the package bytes from the range's start
        const char* result;        // in the request log
        // Only the range_shift case sets this. For 50 on "100-199", the body is the package's
        // bytes 150 to 249.
        std::uint64_t skipped = 0;  // bytes between the range's start and the body's
    };
    // Worked cases: length_delta 10 announces 100010 bytes but sends 100000, so curl reports
    // CURLE_PARTIAL_FILE. With -10, curl stops after the 99990 announced bytes and reports
    // success. The extreme int64 deltas must not wrap: the maximum is still a short body, and the
    // minimum leaves an empty one. An interim 100 is skipped by curl and the final status counts.
    const Case cases[] = {
        {R"({"status": 404})", "0-99", CURLE_OK, 404, 0, "complete"},
        {R"({"status": 503})", "0-99", CURLE_OK, 503, 0, "complete"},
        {R"({"ignore_ranges": true})", "100-199", CURLE_OK, 200, package.size(), "complete"},
        {R"({"drop_after": 5000})", "0-99999", CURLE_PARTIAL_FILE, 206, 5000, "dropped"},
        // Without a length the client cannot tell the dropped body from a whole one.
        {R"({"drop_after": 5000, "no_length": true})", "0-99999", CURLE_OK, 206, 5000, "dropped"},
        {R"({"no_length": true})", "0-99999", CURLE_OK, 206, 100000, "complete"},
        {R"({"length_delta": 10})", "0-99999", CURLE_PARTIAL_FILE, 206, 100000, "short_body"},
        {R"({"length_delta": -10})", "0-99999", CURLE_OK, 206, 99990, "complete"},
        {R"({"range_shift": 50})", "100-199", CURLE_OK, 206, 100, "complete", 50},
        {R"({"range_extra": 50})", "100-199", CURLE_OK, 206, 150, "complete"},
        {R"({"interim_status": 100})", "0-99", CURLE_OK, 206, 100, "complete"},
        {R"({"interim_status": 100, "status": 500})", "0-99", CURLE_OK, 500, 0, "complete"},
        {R"({"lower_case_fields": true})", "0-99", CURLE_OK, 206, 100, "complete"},
        {R"({"length_delta": 9223372036854775807})", "0-99999", CURLE_PARTIAL_FILE, 206, 100000, "short_body"},
        {R"({"length_delta": -9223372036854775808})", "0-99999", CURLE_OK, 206, 0, "complete"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        deployment.SetSwitch("mirror1", testCase.switches);
        // The log already holds some lines for mirror1, and this fetch should add exactly one, so
        // that is the count to wait for.
        const auto logged = deployment.Requests("mirror1").size() + 1;
        const auto faulty =
            Fetch({.url = deployment.Info().packageUrl, .range = testCase.range, .connectTo = "127.0.0.2"});
        EXPECT_EQ(faulty.curlCode, testCase.curlCode);
        EXPECT_EQ(faulty.status, testCase.status);
        // Error answers carry no package bytes, so bodies are compared only below 400.
        if (testCase.status < 400) {
            // std::stoull reads the leading digits and stops at '-', so "100-199" gives 100. A 200
            // from ignore_ranges starts at byte 0.
            const auto first = testCase.status == 206 ? std::stoull(testCase.range) + testCase.skipped : 0;
            EXPECT_TRUE(faulty.body == package.substr(first, testCase.bodyLength));
        }
        const auto lines = deployment.AwaitRequests("mirror1", logged);
        ASSERT_EQ(lines.size(), logged);
        EXPECT_EQ(lines.back()["result"].asString(), testCase.result);
        EXPECT_EQ(lines.back()["status"].asInt(), testCase.status);

        // This fetch does not connect to mirror1's address, so it reaches another source, which
        // must answer normally while mirror1 still has its switch.
        const auto healthy = Fetch({.url = deployment.Info().packageUrl, .range = testCase.range});
        EXPECT_EQ(healthy.curlCode, CURLE_OK);
        EXPECT_EQ(healthy.status, 206);
        // Reset so the next case starts with no switch on mirror1.
        deployment.SetSwitch("mirror1", "{}");
    }
}

TEST_F(SourceFaultsTest, RedirectPointsToTheSameResourceOnAnotherSource)
{
    deployment.SetSwitch("download", R"({"redirect": "mirror3"})");
    const auto& info = deployment.Info();

    const auto answer = Fetch({.url = info.packageUrl, .range = "0-99"});
    // Redirects are not followed unless asked. The location is the same path and port on mirror3's
    // address.
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.headers.at("location"), "http://127.0.0.4:" + std::to_string(info.httpPort) + "/tvinstaller.exe");

    const auto followed = Fetch({.url = info.packageUrl, .range = "0-99", .followRedirects = true});
    EXPECT_EQ(followed.status, 206);
    EXPECT_TRUE(followed.body == package.substr(0, 100));
    // The followed request is served by mirror3 and logged there.
    EXPECT_EQ(deployment.AwaitRequests("mirror3", 1).size(), 1u);
}

TEST_F(SourceFaultsTest, AStalledBodyHoldsUntilTheSwitchIsCleared)
{
    deployment.SetSwitch("cdn", R"({"stall_after": 65536})");
    std::atomic<std::uint64_t> received{0};
    // Run on another thread because Fetch blocks for as long as the body stalls.
    auto transfer = std::async(std::launch::async, [&] {
        return Fetch({.url = SourceUrl("cdn"), .range = "0-999999", .received = &received});
    });

    // The 30 s deadline bounds the wait if the server never reaches the stall point.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (received < 65536 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(received, 65536u);
    // Waiting 200 ms confirms the count stays at the stall point instead of only passing it.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(received, 65536u);
    // The request is still open, and nothing is logged for it until it ends.
    EXPECT_TRUE(deployment.Requests("cdn").empty());

    deployment.SetSwitch("cdn", "{}");
    // Clearing the switch lets the held body finish, and the whole million bytes must arrive
    // intact.
    const auto result = transfer.get();
    EXPECT_EQ(result.curlCode, CURLE_OK);
    EXPECT_TRUE(result.body == package.substr(0, 1000000));
}

TEST_F(SourceFaultsTest, RateLimitSpreadsTheBodyOverTime)
{
    // 200000 bytes at a limit of 200000 gives the one second that the bound below relies on.
    deployment.SetSwitch("download", R"({"rate_limit": 200000})");
    const auto start = std::chrono::steady_clock::now();
    const auto result = Fetch({.url = SourceUrl("download"), .range = "0-199999"});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.curlCode, CURLE_OK);
    EXPECT_TRUE(result.body == package.substr(0, 200000));
    // One second at the limit; only a lower bound, a busy machine may take longer.
    EXPECT_GE(elapsed, 700ms);
}

TEST_F(SourceFaultsTest, ControlEndpointChangesSwitchesWhileRunningAndRejectsMistakes)
{
    const auto control = deployment.Info().controlUrl;
    // The control port is whatever follows the last ':' in controlUrl.
    httplib::Client client("127.0.0.1", static_cast<int>(std::stoi(control.substr(control.rfind(':') + 1))));

    // One POST changes a source switch and the DNS mode together, and the reply body is the
    // resulting state.
    const auto changed = client.Post(
        "/__control", R"({"sources": {"update2": {"status": 503}}, "dns": {"mode": "silent"}})", "application/json");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    const auto state = deployment::ParseJson(changed->body);
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["sources"]["update2"]["status"].asInt(), 503);
    EXPECT_EQ((*state)["dns"]["mode"].asString(), "silent");
    // The third configuration URL now answers 503, so the change applies while the deployment
    // runs.
    EXPECT_EQ(Fetch({.url = deployment.Info().configUrls[2]}).status, 503);

    // Nesting 5000 levels deep must be refused like any other bad input.
    const std::string tooDeep = std::string(5000, '[') + std::string(5000, ']');
    // Refused: an unknown source, an unknown switch, an unknown DNS mode, text that is not JSON,
    // nesting that is too deep, statuses outside 100 to 599, and an rcode of 16, which a 4-bit DNS
    // rcode cannot hold. 4294967496 is 2^32 + 200 and 4294967297 is 2^32 + 1, so a parser that cut
    // them to 32 bits would accept 200 and 1.
    for (const std::string wrong : {R"({"sources": {"nowhere": {}}})", R"({"sources": {"update2": {"stall": 1}}})",
                                    R"({"dns": {"mode": "loud"}})", "not json", tooDeep.c_str(),
                                    R"({"sources": {"update2": {"status": 99}}})",
                                    R"({"sources": {"update2": {"status": 600}}})",
                                    R"({"sources": {"update2": {"status": 4294967496}}})",
                                    R"({"dns": {"cname_chain": 4294967297}})", R"({"dns": {"rcode": 16}})"}) {
        SCOPED_TRACE(wrong);
        const auto rejected = client.Post("/__control", wrong, "application/json");
        ASSERT_TRUE(rejected);
        EXPECT_EQ(rejected->status, 400);
    }
    // Refused posts change nothing, and the 503 switch is still in place.
    EXPECT_EQ(Fetch({.url = deployment.Info().configUrls[2]}).status, 503);

    // An empty object clears that source's switches.
    ASSERT_TRUE(client.Post("/__control", R"({"sources": {"update2": {}}})", "application/json"));
    EXPECT_EQ(Fetch({.url = deployment.Info().configUrls[2]}).status, 200);
}

}  // namespace
}  // namespace toolstests
