#include <string>

#include "nettool/NameLookupTest.h"
#include "nettool/NetToolThread.h"

namespace nettooltest {
namespace {

class NetToolThreadTest : public NameLookupTest {
protected:
    bool Add(Requester* context, const std::string& target, const std::string& servers)
    {
        return CNetToolThread::GetInstance()->AddNSLookUpWithServers(context, target, servers, RecordLookupResult);
    }
};

TEST_F(NetToolThreadTest, RefusesShortTargetsAndMissingContext)
{
    EXPECT_FALSE(Add(&requester, "ab", server));
    EXPECT_FALSE(Add(nullptr, "abc", server));
    EXPECT_TRUE(Add(&requester, "abc", server));

    ASSERT_TRUE(AwaitResults(1));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].target, "abc");
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(results[0].output, deployment.Info().address);
}

TEST_F(NetToolThreadTest, RunsRequestsOneAtATimeInOrder)
{
    // The first request waits out a silent server, so the second would overtake it if the two
    // ran side by side.
    Requester first{&results};
    Requester second{&results};
    ASSERT_TRUE(Add(&first, kTwoAddressHost, kSilentServer));
    ASSERT_TRUE(Add(&second, kTwoAddressHost, server + ";" + kSilentServer));

    ASSERT_TRUE(AwaitResults(2));
    EXPECT_EQ(results[0].userData, &first);
    EXPECT_EQ(results[0].code, -1);
    EXPECT_EQ(results[0].output, "");
    EXPECT_EQ(results[1].userData, &second);
    EXPECT_EQ(results[1].code, 0);
    EXPECT_EQ(results[1].target, kTwoAddressHost);
    EXPECT_EQ(results[1].output, kTwoAddresses);
}

TEST_F(NetToolThreadTest, WithoutServersAsksThePublicResolvers)
{
    const auto& info = deployment.Info();
    ASSERT_TRUE(Add(&requester, info.carrierProbeHost, ""));

    ASSERT_TRUE(AwaitResults(1));
    EXPECT_EQ(results[0].code, 0);
    EXPECT_EQ(results[0].output, info.carrierAnswer);
}

TEST_F(NetToolThreadTest, EveryRequestRunsWhileTheThreadComesAndGoes)
{
    // Each request arrives just as the thread has finished the one before and is ending, or
    // has ended: it must be run either way.
    constexpr std::size_t kRounds = 30;
    for (std::size_t round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(Add(&requester, kTwoAddressHost, server));
        ASSERT_TRUE(AwaitResults(round)) << "round " << round;
    }
    constexpr std::size_t kBurst = 5;
    for (std::size_t request = 0; request < kBurst; ++request) {
        ASSERT_TRUE(Add(&requester, kTwoAddressHost, server));
    }
    ASSERT_TRUE(AwaitResults(kRounds + kBurst));
    for (const auto& result : results) {
        EXPECT_EQ(result.output, kTwoAddresses);
    }
}

}  // namespace
}  // namespace nettooltest
