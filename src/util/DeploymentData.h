#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Where the name lookups of this installation go.
struct NameServerSettings {
    // Asked in this order when a lookup names no server of its own.
    std::vector<std::string> publicResolvers;
    // The servers the carrier probe asks, dotted addresses joined by ";".
    std::string carrierNameServers;
    // The host whose address tells which network carrier the user is on.
    std::string carrierProbeHost;
    // The UDP port every name server is asked on.
    std::uint16_t port = 53;
};

// The network services this installation talks to: values compiled into the program, which the
// application may replace from its local settings file and tests point at the local deployment.
// Read and changed on the main thread only; work handed to other threads takes copies.
class DeploymentData {
public:
    static DeploymentData& Current();

    static NameServerSettings DefaultNameServers();

    const NameServerSettings& NameServers() const { return nameServers_; }
    void SetNameServers(NameServerSettings settings) { nameServers_ = std::move(settings); }

    DeploymentData(const DeploymentData&) = delete;
    DeploymentData& operator=(const DeploymentData&) = delete;

private:
    DeploymentData() : nameServers_(DefaultNameServers()) {}

    NameServerSettings nameServers_;
};
