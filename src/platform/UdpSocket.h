#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/Ipv4Address.h"

namespace platform {

// An IPv4 datagram socket. Failures return false or -1 and set the last error.
class UdpSocket {
public:
    enum class Readiness { Readable, TimedOut, Failed };

    static std::unique_ptr<UdpSocket> Create();

    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Optional: a socket that sends first gets an ephemeral port on all interfaces.
    bool Bind(const Ipv4Endpoint& local);
    std::optional<Ipv4Endpoint> LocalEndpoint() const;

    // The number of bytes sent, or -1.
    int SendTo(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& to);

    // Waits at most `timeoutMs` for a datagram to arrive. Callers that must stay stoppable wait
    // in short slices and check their stop flag between them; the wait is also a thread
    // cancellation point.
    Readiness WaitReadable(std::uint32_t timeoutMs);

    // Receives one datagram (blocking when none is queued); a longer datagram is cut to the
    // buffer. Returns its length, or -1.
    int ReceiveFrom(std::span<std::uint8_t> buffer, Ipv4Endpoint* from);

private:
    explicit UdpSocket(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
};

}  // namespace platform
