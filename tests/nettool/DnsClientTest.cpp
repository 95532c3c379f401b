#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nettool/DnsClient.h"
#include "nettool/LocalNameServers.h"
#include "platform/TickCount.h"
#include "tools/LocalDeployment.h"

namespace {

using nettooltest::kSilentServer;

const std::string kTwoAddressHost = "two.vnmini.localhost";

class DnsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto options = testsupport::LocalDeployment::TestOptions();
        options.mirrors = 0;
        options.dnsTable[kTwoAddressHost] = {"127.0.0.7", "127.0.0.8"};
        deployment.Start(options);
        server = deployment.Info().dnsAddress;
    }

    std::optional<DnsAnswer> Resolve(const std::string& host, const std::vector<std::string>& servers)
    {
        return CDnsClient::Resolve(host, servers, deployment.Info().dnsPort, [] { return false; });
    }

    // A query's log line may follow its answer by a moment, so this waits for `count` lines
    // first and then gives the number there is.
    std::size_t DnsQueriesAfterAtLeast(std::size_t count) const
    {
        deployment.WaitForRequestLog([&](const auto& log) { return CountDnsLines(log) >= count; });
        return DnsQueries();
    }

    std::size_t DnsQueries() const { return CountDnsLines(deployment.RequestLog()); }

    static std::size_t CountDnsLines(const std::vector<Json::Value>& log)
    {
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [](const auto& line) { return line["kind"].asString() == "dns"; }));
    }

    testsupport::LocalDeployment deployment;
    std::string server;
};

TEST_F(DnsClientTest, JoinsTheAddressesInAnswerOrder)
{
    const auto answer = Resolve(kTwoAddressHost, {server});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->AddressText(), "127.0.0.7;127.0.0.8");
    EXPECT_TRUE(answer->aliases.empty());
}

TEST_F(DnsClientTest, FollowsAliasesToTheAddress)
{
    deployment.SetDnsSwitch(R"({"mode": "cname", "cname_chain": 2})");
    const auto& probeHost = deployment.Info().carrierProbeHost;

    const auto answer = Resolve(probeHost, {server});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->aliases, (std::vector<std::string>{"alias1." + probeHost, "alias2." + probeHost}));
    EXPECT_EQ(answer->AddressText(), deployment.Info().carrierAnswer);
}

TEST_F(DnsClientTest, UnusableRepliesFailTheServer)
{
    struct Case {
        const char* switches;
        bool waitsForTimeout;  // the reply is ignored and the wait goes on
    };
    const Case cases[] = {
        {R"({"mode": "wrong_id"})", true},
        {R"({"mode": "truncated"})", true},
        {R"({"mode": "error", "rcode": 2})", true},
        {R"({"mode": "malformed"})", false},
        {R"({"mode": "compression_loop"})", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        deployment.SetDnsSwitch(testCase.switches);
        const std::size_t queriesBefore = DnsQueries();
        const std::uint32_t start = platform::GetTickCount();

        EXPECT_FALSE(Resolve(kTwoAddressHost, {server}));

        if (testCase.waitsForTimeout) {
            EXPECT_GE(platform::GetTickCount() - start, CDnsClient::kAnswerTimeoutMs);
        }
        EXPECT_EQ(DnsQueriesAfterAtLeast(queriesBefore + 1), queriesBefore + 1);
    }
}

TEST_F(DnsClientTest, ServerThatDoesNotAnswerPassesToTheNext)
{
    const std::uint32_t start = platform::GetTickCount();

    const auto answer = Resolve(kTwoAddressHost, {kSilentServer, "not an address", server});

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->AddressText(), "127.0.0.7;127.0.0.8");
    EXPECT_GE(platform::GetTickCount() - start, CDnsClient::kAnswerTimeoutMs);
}

TEST_F(DnsClientTest, LaterServersAreNotAskedOnceOneAnswers)
{
    const auto answer = Resolve(kTwoAddressHost, {server, server});

    ASSERT_TRUE(answer);
    EXPECT_EQ(DnsQueriesAfterAtLeast(1), 1u);
}

TEST_F(DnsClientTest, StopEndsTheWaitForAnAnswer)
{
    deployment.SetDnsSwitch(R"({"mode": "silent"})");
    const std::uint32_t start = platform::GetTickCount();
    const auto stopAfter200Ms = [start] { return platform::GetTickCount() - start >= 200; };

    EXPECT_FALSE(CDnsClient::Resolve(kTwoAddressHost, {server, server, server}, deployment.Info().dnsPort,
                                     stopAfter200Ms));

    // Three silent servers would take 4.5 s.
    EXPECT_LT(platform::GetTickCount() - start, 1400u);
    EXPECT_EQ(DnsQueriesAfterAtLeast(1), 1u);
}

}  // namespace
