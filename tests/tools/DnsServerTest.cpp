/*
 * Tests the deployment's DNS server with real queries. It covers table answers and the fallback
 * for unknown names, a CNAME chain, and fault modes that each break one part of the reply,
 * including one that sends nothing.
 */
#include "DeploymentTest.h"
#include "DnsQuery.h"

namespace toolstests {
namespace {

using namespace std::chrono_literals;

// An arbitrary fixed id that every reply must echo unless the wrong_id mode is on.
constexpr std::uint16_t kId = 0x3A7C;
constexpr auto kPatience = 10s;

class DnsServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto options = testsupport::LocalDeployment::TestOptions();
        // Adds a name with two addresses to check an answer holding several records.
        options.dnsTable["two.vnmini.localhost"] = {"127.0.0.7", "127.0.0.8"};
        deployment.Start(options);
    }

    // Returns nullopt only when no datagram arrived; a reply that cannot be decoded still comes
    // back, with readable false.
    std::optional<DnsReply> Ask(const std::string& name, std::chrono::milliseconds wait = kPatience)
    {
        const auto& info = deployment.Info();
        const auto datagram = ExchangeDatagram(info.dnsAddress, info.dnsPort, MakeDnsQuery(kId, name), wait);
        if (!datagram) {
            return std::nullopt;
        }
        return DecodeDnsReply(*datagram);
    }

    testsupport::LocalDeployment deployment;
};

TEST_F(DnsServerTest, AnswersTheCarrierCodeAndLoopbackAddressesFromTheTable)
{
    struct Case {
        std::string name;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"carrier-probe.vnmini.localhost", {"4.4.4.4"}},
        {"download.vnmini.localhost", {"127.0.0.1"}},
        {"two.vnmini.localhost", {"127.0.0.7", "127.0.0.8"}},
        {"anything.example", {"127.0.0.1"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto reply = Ask(testCase.name);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, kId);
        // What the installer's lookup accepts: a response to a recursive standard query,
        // not truncated, no error (authoritative and recursion-available bits aside).
        EXPECT_EQ(reply->flags & ~0x0480, 0x8100);
        EXPECT_TRUE(reply->readable);
        EXPECT_EQ(reply->addresses, testCase.addresses);
    }
    // The first logged request is the first question asked above.
    const auto log = deployment.RequestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0]["kind"].asString(), "dns");
    EXPECT_EQ(log[0]["name"].asString(), "carrier-probe.vnmini.localhost");
}

TEST_F(DnsServerTest, CnameChainLeadsToTheAddress)
{
    deployment.SetDnsSwitch(R"({"mode": "cname", "cname_chain": 3})");
    const auto reply = Ask("carrier-probe.vnmini.localhost");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->flags & ~0x0480, 0x8100);
    EXPECT_TRUE(reply->readable);
    // cname_chain 3 gives three aliases, numbered from 1, before the address.
    EXPECT_EQ(reply->aliases, (std::vector<std::string>{"alias1.carrier-probe.vnmini.localhost",
                                                        "alias2.carrier-probe.vnmini.localhost",
                                                        "alias3.carrier-probe.vnmini.localhost"}));
    EXPECT_EQ(reply->addresses, std::vector<std::string>{"4.4.4.4"});
}

TEST_F(DnsServerTest, BadAnswerSwitchesBreakExactlyWhatTheyName)
{
    deployment.SetDnsSwitch(R"({"mode": "wrong_id"})");
    auto reply = Ask("download.vnmini.localhost");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->id, kId);
    // wrong_id changes only the id, so the address is still the right one.
    EXPECT_EQ(reply->addresses, std::vector<std::string>{"127.0.0.1"});

    deployment.SetDnsSwitch(R"({"mode": "truncated"})");
    reply = Ask("download.vnmini.localhost");
    ASSERT_TRUE(reply);
    // The truncation bit is set, and the record behind the announced answer cannot be read.
    EXPECT_NE(reply->flags & 0x0200, 0);
    EXPECT_FALSE(reply->readable);

    deployment.SetDnsSwitch(R"({"mode": "error", "rcode": 3})");
    reply = Ask("download.vnmini.localhost");
    ASSERT_TRUE(reply);
    // The low four flag bits carry the requested rcode 3, and no answer is announced.
    EXPECT_EQ(reply->flags & 0x000F, 3);
    EXPECT_EQ(reply->answerCount, 0);

    deployment.SetDnsSwitch(R"({"mode": "malformed"})");
    reply = Ask("download.vnmini.localhost");
    ASSERT_TRUE(reply);
    // malformed keeps a normal header that announces one answer whose record cannot be read.
    EXPECT_EQ(reply->flags & ~0x0480, 0x8100);
    EXPECT_EQ(reply->answerCount, 1);
    EXPECT_FALSE(reply->readable);

    deployment.SetDnsSwitch(R"({"mode": "compression_loop"})");
    reply = Ask("download.vnmini.localhost");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->answerCount, 1);
    EXPECT_FALSE(reply->readable);
    // The record is a 2-byte name, 10 fixed bytes and a 4-byte address, so its name starts 16
    // bytes from the end. That name points at itself, which makes ReadName run out of hops.
    const auto pointerAt = reply->raw.size() - 16;  // the answer's name: its own offset
    EXPECT_EQ(static_cast<unsigned char>(reply->raw[pointerAt]), 0xC0 | (pointerAt >> 8));
    EXPECT_EQ(static_cast<unsigned char>(reply->raw[pointerAt + 1]), pointerAt & 0xFF);

    deployment.SetDnsSwitch(R"({"mode": "silent"})");
    // silent sends nothing, and the short wait keeps the test quick.
    EXPECT_FALSE(Ask("download.vnmini.localhost", 300ms));

    // An empty switch object brings back normal answers.
    deployment.SetDnsSwitch("{}");
    EXPECT_TRUE(Ask("download.vnmini.localhost"));
}

}  // namespace
}  // namespace toolstests
