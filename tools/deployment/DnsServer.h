#pragma once

#include "deployment/DnsResponder.h"
#include "deployment/DnsTable.h"
#include "deployment/RequestLog.h"
#include "deployment/SwitchBoard.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <array>
#include <cstdint>

namespace deployment {

// Answers A queries over UDP on one loopback address; port 0 picks a free one (53 needs root).
class DnsServer {
public:
    DnsServer(asio::io_context& io, const asio::ip::address_v4& address, std::uint16_t port, DnsTable table,
              const SwitchBoard& switches, RequestLog& requestLog);

    std::uint16_t Port() const { return port_; }
    void Start();

private:
    void Receive();
    void OnQuery(std::size_t length);

    asio::ip::udp::socket socket_;
    std::uint16_t port_ = 0;
    const DnsTable table_;
    const DnsResponder responder_;
    const SwitchBoard& switches_;
    RequestLog& requestLog_;
    asio::ip::udp::endpoint sender_;
    std::array<char, 1500> buffer_{};
};

}  // namespace deployment
