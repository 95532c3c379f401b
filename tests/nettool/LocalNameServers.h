#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "deployment/DeploymentInfo.h"
#include "platform/CurrentThread.h"
#include "platform/MessageLoop.h"
#include "util/DeploymentData.h"

namespace nettooltest {

// A loopback address where no name server listens: queries sent there go unanswered.
inline const std::string kSilentServer = "127.0.0.2";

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

// Runs the calling thread's messages (and so the main-thread tasks) until `done` holds or
// `timeout` passes; returns whether it held.
inline bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        platform::MSG message;
        while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::DispatchMessage(message);
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        platform::Sleep(5);
    }
}

}  // namespace nettooltest
