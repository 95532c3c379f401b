/*
 * Tests CDnsClient::Resolve against the local deployment's name server, set up by the
 * NameLookupTest fixture and steered per test through its DNS switch. It covers joining addresses,
 * following aliases, replies that fail a server with or without waiting out the answer timeout,
 * moving on past a silent or unusable server, not querying further servers once one answers, and
 * the stop predicate ending a wait early. Query counts from the deployment show how many servers
 * were actually asked.
 */
#include <string>
#include <vector>

#include "nettool/DnsClient.h"
#include "nettool/NameLookupTest.h"
#include "platform/TickCount.h"

namespace nettooltest {
namespace {

class DnsClientTest : public NameLookupTest {
protected:
    std::optional<DnsAnswer> Resolve(const std::string& host, const std::vector<std::string>& servers)
    {
        // The stop predicate never fires here, so only answers and timeouts end a lookup.
        return CDnsClient::Resolve(host, servers, deployment.Info().dnsPort, [] { return false; });
    }
};

TEST_F(DnsClientTest, JoinsTheAddressesInAnswerOrder)
{
    const auto answer = Resolve(kTwoAddressHost, {server});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->AddressText(), kTwoAddresses);
    EXPECT_TRUE(answer->aliases.empty());
}

TEST_F(DnsClientTest, FollowsAliasesToTheAddress)
{
    // A chain of 2 gives two aliases in front of the address, listed in the order they are
    // followed.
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
    std::size_t queries = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.switches);
        // The switch stays set until the next case replaces it.
        deployment.SetDnsSwitch(testCase.switches);
        const std::uint32_t start = platform::GetTickCount();

        EXPECT_FALSE(Resolve(kTwoAddressHost, {server}));

        if (testCase.waitsForTimeout) {
            // Tick counts are unsigned, so the difference is right even if the counter wraps.
            EXPECT_GE(platform::GetTickCount() - start, CDnsClient::kAnswerTimeoutMs);
        }
        ++queries;
        // Each case adds exactly one query to the running count: one server, asked once.
        EXPECT_EQ(DnsQueriesAfterAtLeast(queries), queries);
    }
}

TEST_F(DnsClientTest, ServerThatDoesNotAnswerPassesToTheNext)
{
    const std::uint32_t start = platform::GetTickCount();

    // The silent server costs at least one full timeout before the lookup reaches the working one.
    const auto answer = Resolve(kTwoAddressHost, {kSilentServer, "not an address", server});

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->AddressText(), kTwoAddresses);
    EXPECT_GE(platform::GetTickCount() - start, CDnsClient::kAnswerTimeoutMs);
}

TEST_F(DnsClientTest, LaterServersAreNotAskedOnceOneAnswers)
{
    ASSERT_TRUE(Resolve(kTwoAddressHost, {server, server}));
    EXPECT_EQ(DnsQueriesAfterAtLeast(1), 1u);
}

TEST_F(DnsClientTest, StopEndsTheWaitForAnAnswer)
{
    deployment.SetDnsSwitch(R"({"mode": "silent"})");
    const std::uint32_t start = platform::GetTickCount();
    // The predicate turns true once 200 ms have passed.
    const auto stopAfter200Ms = [start] { return platform::GetTickCount() - start >= 200; };

    EXPECT_FALSE(CDnsClient::Resolve(kTwoAddressHost, {server, server, server}, deployment.Info().dnsPort,
                                     stopAfter200Ms));

    // Three silent servers would take 4.5 s.
    EXPECT_LT(platform::GetTickCount() - start, 1400u);
    // Only the first server was asked before the stop.
    EXPECT_EQ(DnsQueriesAfterAtLeast(1), 1u);
}

}  // namespace
}  // namespace nettooltest
