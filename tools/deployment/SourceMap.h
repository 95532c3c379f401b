#pragma once

#include <asio/ip/address_v4.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace deployment {

// Which source a connection talks to, from the address it reached and its Host field:
// on the main address the update hosts ("update", "update2"), the download host ("download",
// also under the bare address) and the CDN host ("cdn"); on the k-th mirror address
// "mirror<k>" whatever the Host. Over TLS the name gets the suffix "-https".
class SourceMap {
public:
    SourceMap(asio::ip::address_v4 mainAddress, std::vector<asio::ip::address_v4> mirrors, std::uint16_t httpPort,
              std::uint16_t httpsPort);

    // Empty when nothing is served under that address and host.
    std::string SourceOf(const asio::ip::address_v4& local, std::string_view hostField, bool tls) const;
    // "scheme://host:port" of a source; empty for an unknown name.
    std::string BaseUrl(const std::string& source) const;

    static std::set<std::string> Names(std::size_t mirrorCount);

private:
    const asio::ip::address_v4 mainAddress_;
    const std::vector<asio::ip::address_v4> mirrors_;
    const std::uint16_t httpPort_;
    const std::uint16_t httpsPort_;
};

}  // namespace deployment
