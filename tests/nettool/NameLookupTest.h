#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "thread/MainThreadDispatcher.h"
#include "tools/LocalDeployment.h"
#include "support/MessagePump.h"
#include "util/DeploymentData.h"

// Shared by the tests of the name lookups (here and in the resolver thread's tests), so kept
// to this header.
namespace nettooltest {

// A loopback address where no name server listens: queries sent there go unanswered.
inline const std::string kSilentServer = "127.0.0.2";
// A name the local DNS server answers with two addresses.
inline const std::string kTwoAddressHost = "two.vnmini.localhost";
inline const std::string kTwoAddresses = "127.0.0.7;127.0.0.8";

// Points every name lookup at the local deployment's DNS server while it lives, so that no
// query ever leaves loopback; the built-in values come back afterwards.
class LocalNameServers {
public:
    explicit LocalNameServers(const deployment::DeploymentInfo& info)
    {
        NameServerSettings settings;
        settings.publicResolvers = {info.dnsAddress};
        settings.carrierNameServers = info.dnsAddress;
        settings.carrierProbeHost = info.carrierProbeHost;
        settings.port = info.dnsPort;
        DeploymentData::Current().SetNameServers(settings);
    }
    ~LocalNameServers() { DeploymentData::Current().SetNameServers(DeploymentData::DefaultNameServers()); }
    LocalNameServers(const LocalNameServers&) = delete;
    LocalNameServers& operator=(const LocalNameServers&) = delete;
};

using testsupport::PumpMessagesFor;
using testsupport::PumpMessagesUntil;

struct LookupResult {
    int code = 0;
    void* userData = nullptr;
    std::string target;
    std::string output;
};

// What a lookup hands over as its user value: where its result is recorded.
struct Requester {
    std::vector<LookupResult>* results;
};

// The completion of a lookup whose user value is a Requester.
inline void RecordLookupResult(int code, void* userData, const std::string& target, const std::string& output)
{
    static_cast<Requester*>(userData)->results->push_back({code, userData, target, output});
}

// The local deployment with its DNS server (kTwoAddressHost in its table), every lookup
// pointed at it, and the main-thread dispatcher.
class NameLookupTest : public ::testing::Test {
protected:
    static constexpr auto kPatience = std::chrono::seconds(30);

    void SetUp() override
    {
        InitMainThreadDispatcher();
        auto options = testsupport::LocalDeployment::TestOptions();
        options.mirrors = 0;
        options.dnsTable[kTwoAddressHost] = {"127.0.0.7", "127.0.0.8"};
        deployment.Start(options);
        nameServers = std::make_unique<LocalNameServers>(deployment.Info());
        server = deployment.Info().dnsAddress;
    }

    // Makes the lookups that use the public resolvers ask these.
    static void UseResolvers(const std::vector<std::string>& resolvers)
    {
        NameServerSettings settings = DeploymentData::Current().NameServers();
        settings.publicResolvers = resolvers;
        DeploymentData::Current().SetNameServers(settings);
    }

    bool AwaitResults(std::size_t count)
    {
        return PumpMessagesUntil([&] { return results.size() >= count; }, kPatience);
    }

    // The number of DNS queries the server has seen, once it has seen at least `count` (a
    // query's log line may follow its answer by a moment).
    std::size_t DnsQueriesAfterAtLeast(std::size_t count) const
    {
        deployment.WaitForRequestLog([count](const auto& log) { return CountDnsLines(log) >= count; });
        return CountDnsLines(deployment.RequestLog());
    }

    testsupport::LocalDeployment deployment;
    std::unique_ptr<LocalNameServers> nameServers;
    std::string server;  // the local DNS server's address
    std::vector<LookupResult> results;
    Requester requester{&results};

private:
    static std::size_t CountDnsLines(const std::vector<Json::Value>& log)
    {
        return static_cast<std::size_t>(std::count_if(
            log.begin(), log.end(), [](const Json::Value& line) { return line["kind"].asString() == "dns"; }));
    }
};

}  // namespace nettooltest
