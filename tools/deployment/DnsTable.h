#pragma once

#include <asio/ip/address_v4.hpp>

#include <map>
#include <string>
#include <vector>

namespace deployment {

// The A records the DNS server answers: names (without case, without a trailing dot) to
// their addresses in answer order; any other name answers the fallback address.
class DnsTable {
public:
    explicit DnsTable(asio::ip::address_v4 fallback) : fallback_(fallback) {}

    void Set(const std::string& name, std::vector<asio::ip::address_v4> addresses);
    std::vector<asio::ip::address_v4> Lookup(const std::string& name) const;

private:
    static std::string Normalised(const std::string& name);

    asio::ip::address_v4 fallback_;
    std::map<std::string, std::vector<asio::ip::address_v4>> names_;
};

}  // namespace deployment
