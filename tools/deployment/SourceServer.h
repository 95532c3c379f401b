#pragma once

#include "deployment/ServingContext.h"

#include <asio/io_context.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/steady_timer.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace deployment {

// The listening side of all sources: plain HTTP and TLS, each on the same port on every
// address (the main one first, then the mirrors), so that a client pinned to a mirror
// address keeps the port of the URL. A port of 0 picks a free one. A failed accept (out of
// descriptors) is retried after a pause rather than at once. Owned by the deployment; its
// handlers run on the io thread.
class SourceServer {
public:
    SourceServer(asio::io_context& io, const std::vector<asio::ip::address_v4>& addresses, std::uint16_t httpPort,
                 std::uint16_t httpsPort, asio::ssl::context& tls);

    std::uint16_t HttpPort() const { return httpPort_; }
    std::uint16_t HttpsPort() const { return httpsPort_; }

    // Starts accepting; `context` must outlive the io_context's handlers.
    void Start(const ServingContext& context);

private:
    struct Listener {
        asio::ip::tcp::acceptor acceptor;
        bool tls;
        asio::steady_timer backOff;  // between accepts that failed, e.g. out of descriptors
    };

    std::uint16_t BindAll(const std::vector<asio::ip::address_v4>& addresses, std::uint16_t port, bool tls);
    void Accept(Listener& listener);

    asio::io_context& io_;
    asio::ssl::context& tls_;
    const ServingContext* context_ = nullptr;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::uint16_t httpPort_ = 0;
    std::uint16_t httpsPort_ = 0;
};

}  // namespace deployment
