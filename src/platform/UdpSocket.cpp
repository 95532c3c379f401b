/*
 * Wraps one IPv4 UDP descriptor in Berkeley socket calls. Each failing call stores errno as the
 * last error and returns nullptr, false, nullopt or -1. Conversions between Ipv4Endpoint and
 * sockaddr_in copy the address octets byte for byte, so their order is the wire order, and swap
 * the port to and from network byte order. The descriptor is opened close-on-exec and closed by
 * the destructor.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/LastError.h"

namespace platform {

namespace {

sockaddr_in ToSocketAddress(const Ipv4Endpoint& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    std::memcpy(&address.sin_addr, endpoint.address.octets.data(), endpoint.address.octets.size());
    return address;
}

Ipv4Endpoint FromSocketAddress(const sockaddr_in& address)
{
    Ipv4Endpoint endpoint;
    std::memcpy(endpoint.address.octets.data(), &address.sin_addr, endpoint.address.octets.size());
    endpoint.port = ntohs(address.sin_port);
    return endpoint;
}

}  // namespace

// The only way to build a socket. On failure it returns nullptr with the last error set.
std::unique_ptr<UdpSocket> UdpSocket::Create()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    // Uses `new` because the constructor is private and make_unique cannot reach it.
    return std::unique_ptr<UdpSocket>(new UdpSocket(descriptor));
}

UdpSocket::~UdpSocket()
{
    ::close(descriptor_);
}

bool UdpSocket::Bind(const Ipv4Endpoint& local)
{
    const sockaddr_in address = ToSocketAddress(local);
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

std::optional<Ipv4Endpoint> UdpSocket::LocalEndpoint() const
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        SetLastErrorFromErrno();
        return std::nullopt;
    }
    return FromSocketAddress(address);
}

int UdpSocket::SendTo(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& to)
{
    const sockaddr_in address = ToSocketAddress(to);
    // MSG_NOSIGNAL keeps a send error from raising SIGPIPE.
    const ssize_t sent = ::sendto(descriptor_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (sent < 0) {
        SetLastErrorFromErrno();
        return -1;
    }
    return static_cast<int>(sent);
}

UdpSocket::Readiness UdpSocket::WaitReadable(std::uint32_t timeoutMs)
{
    pollfd entry{descriptor_, POLLIN, 0};
    // Converting kInfinite (0xFFFFFFFF) to int gives -1, which poll treats as no limit.
    const int ready = ::poll(&entry, 1, static_cast<int>(timeoutMs));
    // An interrupted poll reports TimedOut without setting a last error, so slice-waiting callers
    // simply loop.
    if (ready < 0 && errno == EINTR) {
        return Readiness::TimedOut;
    }
    if (ready < 0) {
        SetLastErrorFromErrno();
        return Readiness::Failed;
    }
    // Any returned event, an error event included, counts as Readable; the error then surfaces
    // from ReceiveFrom.
    return ready == 0 ? Readiness::TimedOut : Readiness::Readable;
}

int UdpSocket::ReceiveFrom(std::span<std::uint8_t> buffer, Ipv4Endpoint* from)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // Blocks when nothing is queued. The result is the number of bytes stored, not the full length
    // of a truncated datagram.
    const ssize_t received =
        ::recvfrom(descriptor_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&address), &length);
    if (received < 0) {
        SetLastErrorFromErrno();
        return -1;
    }
    // `from` is written only on success.
    if (from != nullptr) {
        *from = FromSocketAddress(address);
    }
    return static_cast<int>(received);
}

}  // namespace platform
