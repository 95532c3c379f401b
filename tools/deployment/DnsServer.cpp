/*
 * Runs the UDP side of the DNS service on asio. The constructor binds the socket, and Start begins
 * a receive loop that re-arms itself after each datagram. Each query is answered by DnsResponder
 * using the DNS switches read from the SwitchBoard at that moment, and is appended to the request
 * log, whether answered or not, before any reply is sent.
 */
#include "deployment/DnsServer.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace deployment {

DnsServer::DnsServer(asio::io_context& io, const asio::ip::address_v4& address, std::uint16_t port, DnsTable table,
                     const SwitchBoard& switches, RequestLog& requestLog)
    : socket_(io), table_(std::move(table)), responder_(table_), switches_(switches), requestLog_(requestLog)
{
    const asio::ip::udp::endpoint endpoint(address, port);
    std::error_code error;
    socket_.open(endpoint.protocol(), error);
    if (!error) {
        socket_.bind(endpoint, error);
    }
    // The error names the address and port, and adds a hint about root for ports below 1024.
    if (error) {
        throw std::runtime_error("cannot bind the DNS server to " + address.to_string() + ":" + std::to_string(port) +
                                 ": " + error.message() + (port < 1024 ? " (ports below 1024 need root)" : ""));
    }
    // With port 0 the system chooses a free port, so the real one is read back for Port().
    port_ = socket_.local_endpoint().port();
}

void DnsServer::Start()
{
    Receive();
}

void DnsServer::Receive()
{
    socket_.async_receive_from(asio::buffer(buffer_), sender_,
                               [this](const std::error_code& error, std::size_t length) {
                                   // An aborted receive, which closing the socket causes, ends the
                                   // loop; any other error only skips that datagram, and receiving
                                   // goes on.
                                   if (error == asio::error::operation_aborted) {
                                       return;
                                   }
                                   if (!error) {
                                       OnQuery(length);
                                   }
                                   Receive();
                               });
}

void DnsServer::OnQuery(std::size_t length)
{
    // The switches are copied once, so the reply and its log record agree even if the switches
    // change during the call.
    const auto switches = switches_.Dns();
    auto exchange = responder_.Respond(std::string_view(buffer_.data(), length), switches);

    Json::Value record;
    record["kind"] = "dns";
    record["client"] = sender_.address().to_string() + ":" + std::to_string(sender_.port());
    record["server"] = socket_.local_endpoint().address().to_string() + ":" + std::to_string(port_);
    record["name"] = exchange.name;
    record["type"] = exchange.type;
    record["mode"] = DnsSwitches::ModeName(switches.mode);
    record["answered"] = exchange.reply.has_value();
    record["answers"] = exchange.answers;
    requestLog_.Append(record);

    if (!exchange.reply) {
        return;
    }
    // The reply is moved into a shared_ptr captured by the completion handler, so its buffer lives
    // until the asynchronous send finishes. Send errors are ignored.
    auto reply = std::make_shared<std::string>(std::move(*exchange.reply));
    socket_.async_send_to(asio::buffer(*reply), sender_, [reply](const std::error_code&, std::size_t) {});
}

}  // namespace deployment
