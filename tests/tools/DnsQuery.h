#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace toolstests {

// A DNS reply decoded by the test's own reader (compression pointers followed, with a hop
// limit so that a loop shows as a failure instead of hanging the test).
struct DnsReply {
    std::string raw;
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    int answerCount = 0;
    bool readable = false;  // every announced record could be read
    std::vector<std::string> addresses;
    std::vector<std::string> aliases;
};

// A standard query for the A records of `name`, as the installer's lookup sends it.
std::string MakeDnsQuery(std::uint16_t id, const std::string& name);

// Sends the query over UDP to address:port and waits up to `wait` for one datagram.
std::optional<std::string> ExchangeDatagram(const std::string& address, std::uint16_t port, const std::string& query,
                                            std::chrono::milliseconds wait);

DnsReply DecodeDnsReply(const std::string& datagram);

}  // namespace toolstests
