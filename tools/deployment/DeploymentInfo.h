#pragma once

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deployment {

// What a running deployment serves and where; printed by the program as one JSON line.
struct DeploymentInfo {
    std::string address;
    std::vector<std::string> mirrors;
    std::uint16_t httpPort = 0;
    std::uint16_t httpsPort = 0;
    std::map<std::string, std::string> hosts;       // role -> host name
    std::map<std::string, std::string> sourceUrls;  // source -> "scheme://host:port"
    std::vector<std::string> configUrls;            // the three configuration URLs, in order
    std::string configText;     // the honest answer, signed unless "sign" is false
    bool configSigned = true;
    std::uint64_t configSerial = 0;
    std::string packageUrl;
    std::string packageSslUrl;
    std::filesystem::path packagePath;
    std::uint64_t packageSize = 0;
    std::string packageMd5;
    std::string packageSha256;
    std::string blockListUrl;     // the package's block list, as the configuration names it
    std::string blockListSha256;
    std::optional<int> packageExitCode;  // set when the package was made to fail
    std::string version;
    std::string cdnHost;
    std::int64_t cdnMinSpeed = 0;
    std::string logUrl;
    std::uint16_t logPort = 0;
    std::filesystem::path logDirectory;
    std::string dnsAddress;
    std::uint16_t dnsPort = 0;
    std::string carrierProbeHost;
    std::string carrierAnswer;
    std::string controlUrl;
    std::filesystem::path requestLog;
    std::filesystem::path certificate;
    std::filesystem::path workDirectory;

    Json::Value ToJson() const;
};

}  // namespace deployment
