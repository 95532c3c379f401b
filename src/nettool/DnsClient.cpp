/*
 * Looks up a host's A records by sending one UDP query to each given name server in turn over a
 * single socket, with a query identifier taken from the process id. Resolve builds the client and
 * LookupFirst walks the servers. Lookup sends one query, and AwaitReply waits in short slices,
 * polling the stop check between them, until an acceptable reply from that server arrives or its
 * time runs out.
 */
#include "nettool/DnsClient.h"

#include <algorithm>
#include <utility>

#include "platform/CurrentThread.h"
#include "platform/TickCount.h"

namespace {

// Short enough that an owner waiting 100 ms for the lookup to end sees it end by itself.
constexpr std::uint32_t kWaitSliceMs = 20;

}  // namespace

std::optional<DnsAnswer> CDnsClient::Resolve(const std::string& host, const std::vector<std::string>& servers,
                                             std::uint16_t serverPort, const StopCheck& stopRequested)
{
    auto socket = platform::UdpSocket::Create();
    if (!socket) {
        return std::nullopt;
    }
    CDnsClient client(std::move(socket), serverPort, stopRequested);
    return client.LookupFirst(host, servers);
}

CDnsClient::CDnsClient(std::unique_ptr<platform::UdpSocket> socket, std::uint16_t serverPort, StopCheck stopRequested)
    : socket_(std::move(socket)),
      serverPort_(serverPort),
      stopRequested_(std::move(stopRequested)),
      queryId_(static_cast<std::uint16_t>(platform::GetCurrentProcessId() & 0xFFFF))
{
}

std::optional<DnsAnswer> CDnsClient::LookupFirst(const std::string& host, const std::vector<std::string>& servers)
{
    for (const auto& server : servers) {
        if (stopRequested_()) {
            return std::nullopt;
        }
        if (auto answer = Lookup(host, server)) {
            return answer;
        }
    }
    return std::nullopt;
}

std::optional<DnsAnswer> CDnsClient::Lookup(const std::string& host, const std::string& server)
{
    const auto address = platform::Ipv4Address::Parse(server);
    const auto query = BuildDnsQuery(queryId_, host);
    if (!address || !query) {
        return std::nullopt;
    }
    const platform::Ipv4Endpoint endpoint{*address, serverPort_};
    if (socket_->SendTo(*query, endpoint) < 0) {
        return std::nullopt;
    }
    return AwaitReply(endpoint);
}

std::optional<DnsAnswer> CDnsClient::AwaitReply(const platform::Ipv4Endpoint& server)
{
    const std::uint32_t start = platform::GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps elapsed right even when the tick counter wraps between the
        // two reads.
        const std::uint32_t elapsed = platform::GetTickCount() - start;
        if (stopRequested_() || elapsed > kAnswerTimeoutMs) {
            return std::nullopt;
        }
        // Waits at most one slice and never past the deadline plus one: with 1490 ms gone, min(20,
        // 1500 + 1 - 1490) = 11 ms. The +1 keeps the wait above zero when exactly 1500 ms have
        // passed.
        const auto readiness = socket_->WaitReadable(std::min(kWaitSliceMs, kAnswerTimeoutMs + 1 - elapsed));
        if (readiness == platform::UdpSocket::Readiness::Failed) {
            return std::nullopt;
        }
        if (readiness == platform::UdpSocket::Readiness::TimedOut) {
            continue;
        }
        platform::Ipv4Endpoint sender;
        const int length = socket_->ReceiveFrom(receiveBuffer_, &sender);
        if (length < 0) {
            return std::nullopt;
        }
        const std::span<const std::uint8_t> reply(receiveBuffer_.data(), static_cast<std::size_t>(length));
        // A stray or stale datagram does not end the wait; the loop keeps listening for the rest
        // of this server's time.
        if (sender != server || !IsAcceptableDnsReply(reply, queryId_)) {
            continue;
        }
        return ParseDnsReply(reply);
    }
}
