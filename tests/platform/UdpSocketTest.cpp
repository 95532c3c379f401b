/*
 * Tests UdpSocket over loopback. EchoServer binds to a port the system picks and, on its own
 * thread, sends every datagram back to its sender. The tests send, wait with WaitInSlices and then
 * receive. A second test checks that WaitReadable times out when there is no data and that
 * ReceiveFrom fills only the buffer it is given.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/UdpSocket.h"

namespace platform {
namespace {

// Length of one wait. The server's stop flag and the client's deadline are each checked once per
// slice.
constexpr std::uint32_t kSliceMs = 50;

// Answers every datagram with the same bytes until stopped, waiting in slices so that the stop
// flag is seen.
class EchoServer {
public:
    EchoServer() : socket_(UdpSocket::Create())
    {
        EXPECT_TRUE(socket_->Bind({Ipv4Address::Loopback(), 0}));
        // Binding to port 0 lets the system choose. The endpoint read back holds the real port
        // that clients send to.
        endpoint_ = *socket_->LocalEndpoint();
        // Started last, so Serve sees socket_ and endpoint_ already set.
        thread_ = std::thread([this] { Serve(); });
    }

    ~EchoServer()
    {
        // Setting stop_ before join lets Serve leave within one slice; without it, join would wait
        // forever.
        stop_ = true;
        thread_.join();
    }

    Ipv4Endpoint Endpoint() const { return endpoint_; }

private:
    void Serve()
    {
        std::vector<std::uint8_t> buffer(1024);
        while (!stop_) {
            if (socket_->WaitReadable(kSliceMs) != UdpSocket::Readiness::Readable) {
                continue;
            }
            Ipv4Endpoint from;
            const int length = socket_->ReceiveFrom(buffer, &from);
            // A negative length means a failed receive; it is skipped and the loop keeps serving.
            if (length >= 0) {
                socket_->SendTo(std::span(buffer.data(), static_cast<std::size_t>(length)), from);
            }
        }
    }

    std::unique_ptr<UdpSocket> socket_;
    Ipv4Endpoint endpoint_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool WaitInSlices(UdpSocket& socket, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Returns true as soon as a slice reports data, and false once `limit` has passed with nothing
    // readable.
    while (std::chrono::steady_clock::now() < deadline) {
        if (socket.WaitReadable(kSliceMs) == UdpSocket::Readiness::Readable) {
            return true;
        }
    }
    return false;
}

TEST(UdpSocketTest, EchoesADatagramOverLoopback)
{
    EchoServer server;
    EXPECT_EQ(server.Endpoint().address, Ipv4Address::Loopback());
    EXPECT_NE(server.Endpoint().port, 0);

    auto client = UdpSocket::Create();
    ASSERT_NE(client, nullptr);
    const std::vector<std::uint8_t> query = {0x12, 0x34, 0x01, 0x00, 0x00, 0x01};
    ASSERT_EQ(client->SendTo(query, server.Endpoint()), static_cast<int>(query.size()));

    // 30 seconds is only an upper bound; the wait ends as soon as the echo arrives.
    ASSERT_TRUE(WaitInSlices(*client, std::chrono::seconds(30)));
    std::vector<std::uint8_t> answer(1024);
    Ipv4Endpoint from;
    const int length = client->ReceiveFrom(answer, &from);
    ASSERT_EQ(length, static_cast<int>(query.size()));
    answer.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(answer, query);
    // The echo is sent from the server's bound socket, so its source matches the server endpoint.
    EXPECT_EQ(from, server.Endpoint());
}

TEST(UdpSocketTest, SliceEndsWithoutDataAndLongDatagramsAreCut)
{
    auto receiver = UdpSocket::Create();
    ASSERT_TRUE(receiver->Bind({Ipv4Address::Loopback(), 0}));
    EXPECT_EQ(receiver->WaitReadable(10), UdpSocket::Readiness::TimedOut);

    auto sender = UdpSocket::Create();
    const std::vector<std::uint8_t> datagram(100, 0xAB);
    ASSERT_EQ(sender->SendTo(datagram, *receiver->LocalEndpoint()), 100);
    ASSERT_TRUE(WaitInSlices(*receiver, std::chrono::seconds(30)));
    std::vector<std::uint8_t> small(10);
    // Only 10 of the 100 bytes fit in the buffer, and ReceiveFrom returns 10.
    EXPECT_EQ(receiver->ReceiveFrom(small, nullptr), 10);
    // The other 90 bytes went with that datagram, so nothing is left to read.
    EXPECT_EQ(receiver->WaitReadable(0), UdpSocket::Readiness::TimedOut);
}

}  // namespace
}  // namespace platform
