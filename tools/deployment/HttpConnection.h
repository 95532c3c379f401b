#pragma once

#include "deployment/HttpRequestHead.h"
#include "deployment/ServingContext.h"
#include "deployment/SourceRateBudget.h"

#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <json/value.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <system_error>

namespace deployment {

// One client connection of a source, plain or TLS: HTTP/1.1 with keep-alive, GET and HEAD
// of the served resources, single byte ranges, and the source's fault switches applied to
// every response. Each finished response (or one cut short) becomes a line of the request log.
// A client that does not complete a request head within the context's head time-out is
// dropped. Owned by the handlers it has pending (shared_from_this); runs on the io thread.
template <typename Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    HttpConnection(Stream stream, const ServingContext& context);
    ~HttpConnection();

    void Start();

private:
    struct Response {
        bool active = false;
        std::string source;
        Json::Value record;
        std::string head;
        Resource body;
        std::uint64_t bodyOffset = 0;
        std::uint64_t bodyLength = 0;  // bytes the body really has to send
        std::uint64_t sent = 0;
        bool keepAlive = true;
        bool closeAfterBody = false;  // the announced length promised more than there is
        // Under a source rate limit: chunks booked on the source's budget, not yet sent, with
        // the time each may go out; the next one is booked while the current one waits.
        std::deque<SourceRateBudget::Booking> bookings;
        std::uint64_t bookedBytes = 0;
        // Its line is in the request log.
        bool recorded = false;
    };

    void ReadHead();
    void OnHead(const std::string& text);
    void Prepare(const HttpRequestHead& request);
    void PrepareStatus(int status, const std::string& extraFields);
    void PrepareBody(const HttpRequestHead& request, const Resource& resource, const SourceFaults& faults);
    void WriteHead();
    void SendBody();
    void WaitThenSendBody(std::chrono::nanoseconds delay);
    // Under a source rate limit: waits for the first booked chunk's time (true), or cuts
    // `chunk` to that booking once its time has come (false).
    bool AwaitSourceBudget(std::uint64_t& chunk, std::uint64_t bytesPerSecond);
    void UseBooking(std::uint64_t written);
    // Writes the response's line to the request log, once.
    void Record(const char* result);
    const char* EndResult() const { return response_.closeAfterBody ? "short_body" : "complete"; }
    void Finish(const char* result);
    void Close();

    Stream stream_;
    const ServingContext& context_;
    asio::steady_timer timer_;
    asio::streambuf readBuffer_;
    std::string client_;
    std::string server_;
    asio::ip::address_v4 localAddress_;
    Response response_;
    bool readingHead_ = false;
};

}  // namespace deployment
