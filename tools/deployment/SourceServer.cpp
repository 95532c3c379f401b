/*
 * Binds the plain and TLS source ports on every address and runs one accept chain per listener on
 * asio. Listeners live behind unique_ptr so the handlers that capture them by reference stay valid
 * while listeners_ grows. Start must follow construction, because every accepted connection is
 * built with the context pointer it sets.
 */
#include "deployment/SourceServer.h"

#include "deployment/HttpConnection.h"

#include <asio/ssl/stream.hpp>
#include <asio/strand.hpp>

#include <stdexcept>

namespace deployment {
namespace {

// With a requested port of 0, a later address may find the port already taken after the first
// address picked it, so the whole set is retried up to this many times.
constexpr int kFreePortAttempts = 20;
constexpr auto kAcceptBackOff = std::chrono::milliseconds(100);

// Opens, sets options, binds and listens in that order, and stops at the first step that fails.
// The acceptor is returned either way, so the caller must check `error`.
asio::ip::tcp::acceptor Listen(asio::io_context& io, const asio::ip::address_v4& address, std::uint16_t port,
                               std::error_code& error)
{
    asio::ip::tcp::acceptor acceptor(io);
    const asio::ip::tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // reuse_address lets a restarted server bind a port that is still in TIME_WAIT.
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    return acceptor;
}

}  // namespace

SourceServer::SourceServer(asio::io_context& io, const std::vector<asio::ip::address_v4>& addresses,
                           std::uint16_t httpPort, std::uint16_t httpsPort, asio::ssl::context& tls)
    : io_(io), tls_(tls)
{
    httpPort_ = BindAll(addresses, httpPort, false);
    httpsPort_ = BindAll(addresses, httpsPort, true);
}

std::uint16_t SourceServer::BindAll(const std::vector<asio::ip::address_v4>& addresses, std::uint16_t port, bool tls)
{
    const int attempts = port == 0 ? kFreePortAttempts : 1;
    std::error_code error;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<std::unique_ptr<Listener>> bound;
        std::uint16_t chosen = port;
        for (const auto& address : addresses) {
            auto acceptor = Listen(io_, address, chosen, error);
            if (error) {
                break;
            }
            // With port 0, the first address gets a port from the system, e.g. 41234, and every
            // later address is bound to that same port.
            chosen = acceptor.local_endpoint().port();
            bound.push_back(std::make_unique<Listener>(Listener{std::move(acceptor), tls, asio::steady_timer(io_)}));
        }
        // Only a full set is kept. On a failure, the acceptors in `bound` close as it goes out of
        // scope, and the next attempt starts again from the requested port.
        if (!error) {
            for (auto& listener : bound) {
                listeners_.push_back(std::move(listener));
            }
            return chosen;
        }
    }
    throw std::runtime_error("cannot listen on port " + std::to_string(port) +
                             " of every source address: " + error.message());
}

void SourceServer::Start(const ServingContext& context)
{
    context_ = &context;
    for (auto& listener : listeners_) {
        Accept(*listener);
    }
}

void SourceServer::Accept(Listener& listener)
{
    // Each connection gets a strand of its own: the io threads would otherwise run its head
    // time-out and its reads at the same time.
    listener.acceptor.async_accept(asio::make_strand(io_), [this, &listener](const std::error_code& error,
                                                                            asio::ip::tcp::socket socket) {
        // Closing the acceptor cancels its pending accept, which ends this listener's chain for
        // good.
        if (error == asio::error::operation_aborted) {
            return;
        }
        if (error) {
            // Out of descriptors (or memory) the next accept fails at once too: wait for
            // connections to end instead of spinning.
            listener.backOff.expires_after(kAcceptBackOff);
            listener.backOff.async_wait([this, &listener](const std::error_code& waitError) {
                if (!waitError) {
                    Accept(listener);
                }
            });
            return;
        }
        std::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        if (listener.tls) {
            using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;
            std::make_shared<HttpConnection<TlsStream>>(TlsStream(std::move(socket), tls_), *context_)->Start();
        } else {
            std::make_shared<HttpConnection<asio::ip::tcp::socket>>(std::move(socket), *context_)->Start();
        }
        // Only one accept is pending per listener at a time; the next one is armed after each
        // connection starts.
        Accept(listener);
    });
}

}  // namespace deployment
