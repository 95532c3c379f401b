#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nettool/DnsMessage.h"
#include "platform/UdpSocket.h"

// A minimal DNS client that asks chosen name servers directly, bypassing the system resolver
// and its cache: one UDP query for the A records per server, each server given 1500 ms. The
// owner's stop check is polled while waiting, so a stop ends a lookup within a few tens of
// milliseconds.
class CDnsClient {
public:
    using StopCheck = std::function<bool()>;

    static constexpr std::uint32_t kAnswerTimeoutMs = 1500;

    // Asks `servers` (dotted addresses) in order on `serverPort` until one answers; nothing
    // when none does, the socket cannot be opened or a stop ends the lookup.
    static std::optional<DnsAnswer> Resolve(const std::string& host, const std::vector<std::string>& servers,
                                            std::uint16_t serverPort, const StopCheck& stopRequested);

private:
    CDnsClient(std::unique_ptr<platform::UdpSocket> socket, std::uint16_t serverPort, StopCheck stopRequested);
    CDnsClient(const CDnsClient&) = delete;
    CDnsClient& operator=(const CDnsClient&) = delete;

    // Asks one server (a dotted address) about `host`. Nothing when that server fails: no
    // acceptable reply in time, an unusable address or host name, a failed send or receive, a
    // malformed reply, or a stop. Replies from anywhere but the server asked are ignored.
    std::optional<DnsAnswer> Lookup(const std::string& host, const std::string& server);

    // Asks the servers in order until one answers; stops early when asked to.
    std::optional<DnsAnswer> LookupFirst(const std::string& host, const std::vector<std::string>& servers);

    std::optional<DnsAnswer> AwaitReply(const platform::Ipv4Endpoint& server);

    std::unique_ptr<platform::UdpSocket> socket_;
    std::uint16_t serverPort_;
    StopCheck stopRequested_;
    std::uint16_t queryId_;
    std::array<std::uint8_t, 1024> receiveBuffer_{};
};
