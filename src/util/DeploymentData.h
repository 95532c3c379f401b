#pragma once

#include <cstdint>
#include <map>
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

// The servers of the installer itself: where its configuration, its package mirrors and its
// reports live.
struct ServerSettings {
    // The install configuration, in the order they are tried.
    std::vector<std::wstring> configUrls;
    // Where download reports are posted.
    std::wstring logUploadUrl;
    // Spare download addresses (";"-joined) before the carrier probe answers.
    std::wstring defaultSpareAddresses;
    // Carrier code (the probe's one-address answer) -> spare addresses for that carrier.
    std::map<std::wstring, std::wstring> carrierTable;
};

// The network services this installation talks to: values compiled into the program, which the
// local settings file may replace (section "Deployment", see ApplyOverrides) so that the demo
// and the tests point the installer at the local deployment. Every compiled-in address is on
// loopback or under ".localhost", which resolves to loopback: a build of this program never
// sends anything off the machine unless its settings say so.
// Read and changed on the main thread only; work handed to other threads takes copies.
class DeploymentData {
public:
    static constexpr const wchar_t* kOverrideSection = L"Deployment";
    static constexpr const wchar_t* kSecuritySection = L"Security";

    static DeploymentData& Current();

    static NameServerSettings DefaultNameServers();
    static ServerSettings DefaultServers();

    const NameServerSettings& NameServers() const { return nameServers_; }
    void SetNameServers(NameServerSettings settings) { nameServers_ = std::move(settings); }
    const ServerSettings& Servers() const { return servers_; }
    void SetServers(ServerSettings settings) { servers_ = std::move(settings); }
    // An unsigned configuration answer is accepted (with a warning) only when the settings
    // file says "[Security] AllowUnsigned=1", for update servers that do not sign yet; a signed
    // answer is verified whatever this says. Never the default.
    bool AllowUnsigned() const { return allowUnsigned_; }
    void SetAllowUnsigned(bool allow) { allowUnsigned_ = allow; }

    // Replaces each value the section names in the settings file (a system path); a missing
    // file, section or key keeps the value. Keys: ConfigUrls (";"-joined), LogUrl,
    // SpareAddresses, Carrier1 ... Carrier9 (the list for the answer k.k.k.k), NameServers
    // (";"-joined, the carrier probe's), Resolvers (";"-joined), DnsPort, ProbeHost. Also reads
    // AllowUnsigned of section "Security", which is on only when it is "1".
    void ApplyOverrides(const std::wstring& settingsFile);

    DeploymentData(const DeploymentData&) = delete;
    DeploymentData& operator=(const DeploymentData&) = delete;

private:
    DeploymentData() : nameServers_(DefaultNameServers()), servers_(DefaultServers()) {}

    NameServerSettings nameServers_;
    ServerSettings servers_;
    bool allowUnsigned_ = false;
};
