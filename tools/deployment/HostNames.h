#pragma once

#include <string_view>

// The names the deployment answers to. libcurl resolves every name under ".localhost" to
// loopback by itself; the deployment's DNS server answers them too.
namespace deployment::hostnames {

inline constexpr std::string_view kUpdate = "update.vnmini.localhost";
inline constexpr std::string_view kUpdate2 = "update2.vnmini.localhost";
inline constexpr std::string_view kDownload = "download.vnmini.localhost";
inline constexpr std::string_view kCdn = "cdn.vnmini.localhost";
inline constexpr std::string_view kLog = "log.vnmini.localhost";
inline constexpr std::string_view kCarrierProbe = "carrier-probe.vnmini.localhost";

}  // namespace deployment::hostnames
