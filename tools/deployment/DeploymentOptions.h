#pragma once

#include "deployment/DnsSwitches.h"
#include "deployment/SourceFaults.h"

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deployment {

// Everything the deployment can be started with. The JSON keys (and the program's
// --key=value arguments) are the snake_case names in the comments. Ports of 0 pick free
// ports, which tests use so that several deployments can run at once.
struct DeploymentOptions {
    std::string address = "127.0.0.1";        // "address": the main source address
    unsigned mirrors = 7;                     // "mirrors": 127.0.0.2 on; 7 serve every compiled-in spare address
    std::uint16_t httpPort = 18080;           // "http_port": update, download, CDN and mirrors
    std::uint16_t httpsPort = 18443;          // "https_port": the same over TLS
    std::uint16_t logPort = 8080;             // "log_port": the report collection server
    std::uint16_t controlPort = 18099;        // "control_port"
    std::string dnsAddress = "127.0.0.1";     // "dns_address"
    std::uint16_t dnsPort = 10053;            // "dns_port": 53 needs root
    std::filesystem::path package;            // "package": the executable to serve (the built sample by default)
    std::uint64_t packageSize = 32ULL << 20;  // "package_size": padded to this size (0: as it is)
    // "package_exit_code": the sample package served exits with this code (0 to 255) and installs nothing.
    std::optional<int> packageExitCode;
    std::filesystem::path workDirectory;      // "work_dir": default a new temporary directory
    std::string version = "1.0.0";            // "version"
    std::int64_t cdnMinSpeed = 102400;        // "cdn_min_speed": ThirdCDNMinSpeed
    bool sslUrl = false;                      // "ssl_url": SSLUrl names the package over TLS
    // "config": replaces keys of the install configuration; null removes a key.
    std::map<std::string, std::optional<std::string>> configOverrides;
    std::map<std::string, SourceFaults> faults;                // "faults": {source: switches}
    DnsSwitches dns;                                           // "dns": DNS switches
    std::map<std::string, std::vector<std::string>> dnsTable;  // "dns_table": {name: [addresses]}
    std::string carrierAnswer = "4.4.4.4";  // "carrier_answer": what the carrier probe host resolves to
    std::uint64_t headTimeoutMs = 10000;    // "head_timeout_ms": a source drops a client whose request head takes longer
    // "sign": the configuration is signed with the demo publisher key (false: served unsigned).
    bool sign = true;
    std::uint64_t serial = 100;      // "serial": the signed configuration's Serial
    // "package_collision": the package starts with one block of a published MD5 collision pair
    // (it then does not run), so that "package_twin" can serve a package of the same MD5 and
    // size but another SHA-256.
    bool packageCollision = false;

    // Throws std::invalid_argument on unknown keys or wrong types.
    static DeploymentOptions FromJson(const Json::Value& json);
    // --options=<file.json> first, then --key=value (the value read as JSON when it parses,
    // else as a string).
    static DeploymentOptions FromArguments(const std::vector<std::string>& arguments);
};

}  // namespace deployment
