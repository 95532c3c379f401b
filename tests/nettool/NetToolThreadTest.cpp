#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "nettool/LocalNameServers.h"
#include "nettool/NetToolThread.h"
#include "thread/MainThreadDispatcher.h"
#include "tools/LocalDeployment.h"

namespace {

using namespace std::chrono_literals;
using nettooltest::kSilentServer;
using nettooltest::PumpMessagesUntil;

constexpr auto kPatience = 30s;
const std::string kTwoAddressHost = "two.vnmini.localhost";

struct Completion {
    int code = 0;
    void* userData = nullptr;
    std::string target;
    std::string output;
};

// What a request hands over as its context: where its completion is recorded.
struct Requester {
    std::vector<Completion>* completions;
};

void RecordCompletion(int code, void* userData, const std::string& target, const std::string& output)
{
    static_cast<Requester*>(userData)->completions->push_back({code, userData, target, output});
}

class NetToolThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitMainThreadDispatcher();
        auto options = testsupport::LocalDeployment::TestOptions();
        options.mirrors = 0;
        options.dnsTable[kTwoAddressHost] = {"127.0.0.7", "127.0.0.8"};
        deployment.Start(options);
        nameServers = std::make_unique<nettooltest::LocalNameServers>(deployment.Info());
        server = deployment.Info().dnsAddress;
    }

    bool Add(Requester* requester, const std::string& target, const std::string& servers)
    {
        return CNetToolThread::GetInstance()->AddNSLookUpWithServers(requester, target, servers, RecordCompletion);
    }

    bool AwaitCompletions(std::size_t count)
    {
        return PumpMessagesUntil([&] { return completions.size() >= count; }, kPatience);
    }

    testsupport::LocalDeployment deployment;
    std::unique_ptr<nettooltest::LocalNameServers> nameServers;
    std::string server;
    std::vector<Completion> completions;
    Requester requester{&completions};
};

TEST_F(NetToolThreadTest, RefusesShortTargetsAndMissingContext)
{
    EXPECT_FALSE(Add(&requester, "ab", server));
    EXPECT_FALSE(Add(nullptr, "abc", server));
    EXPECT_TRUE(Add(&requester, "abc", server));

    ASSERT_TRUE(AwaitCompletions(1));
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].target, "abc");
    EXPECT_EQ(completions[0].code, 0);
    EXPECT_EQ(completions[0].output, deployment.Info().address);
}

TEST_F(NetToolThreadTest, RunsRequestsOneAtATimeInOrder)
{
    // The first request waits out a silent server, so the second would overtake it if the two
    // ran side by side.
    Requester first{&completions};
    Requester second{&completions};
    ASSERT_TRUE(Add(&first, kTwoAddressHost, kSilentServer));
    ASSERT_TRUE(Add(&second, kTwoAddressHost, server + ";" + kSilentServer));

    ASSERT_TRUE(AwaitCompletions(2));
    EXPECT_EQ(completions[0].userData, &first);
    EXPECT_EQ(completions[0].code, -1);
    EXPECT_EQ(completions[0].output, "");
    EXPECT_EQ(completions[1].userData, &second);
    EXPECT_EQ(completions[1].code, 0);
    EXPECT_EQ(completions[1].target, kTwoAddressHost);
    EXPECT_EQ(completions[1].output, "127.0.0.7;127.0.0.8");
}

TEST_F(NetToolThreadTest, WithoutServersAsksThePublicResolvers)
{
    const auto& info = deployment.Info();
    ASSERT_TRUE(Add(&requester, info.carrierProbeHost, ""));

    ASSERT_TRUE(AwaitCompletions(1));
    EXPECT_EQ(completions[0].code, 0);
    EXPECT_EQ(completions[0].output, info.carrierAnswer);
}

TEST_F(NetToolThreadTest, EveryRequestRunsWhileTheThreadComesAndGoes)
{
    // Each request arrives just as the thread has finished the one before and is ending, or
    // has ended: it must be run either way.
    constexpr std::size_t kRounds = 30;
    for (std::size_t round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(Add(&requester, kTwoAddressHost, server));
        ASSERT_TRUE(AwaitCompletions(round)) << "round " << round;
    }
    constexpr std::size_t kBurst = 5;
    for (std::size_t request = 0; request < kBurst; ++request) {
        ASSERT_TRUE(Add(&requester, kTwoAddressHost, server));
    }
    ASSERT_TRUE(AwaitCompletions(kRounds + kBurst));
    for (const auto& completion : completions) {
        EXPECT_EQ(completion.output, "127.0.0.7;127.0.0.8");
    }
}

}  // namespace
