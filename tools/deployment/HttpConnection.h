#pragma once

#include "deployment/HttpRequestHead.h"
#include "deployment/ServingContext.h"

#include <asio/ip/tcp.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace deployment {

// One client connection of a source, plain or TLS: HTTP/1.1 with keep-alive, GET and HEAD
// of the served resources, single byte ranges, and the source's fault switches applied to
// every response. Each finished response (or one cut short) becomes a line of the request log.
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
        std::uint64_t paid = 0;       // bytes booked on the source's rate budget, not yet sent
    };

    void ReadHead();
    void OnHead(const std::string& text);
    void Prepare(const HttpRequestHead& request);
    void PrepareStatus(int status, const std::string& extraFields);
    void PrepareBody(const HttpRequestHead& request, const Resource& resource, const SourceFaults& faults);
    void WriteHead();
    void SendBody();
    void WaitThenSendBody(std::chrono::nanoseconds delay);
    // Under a source rate limit: books the next chunk on the source's budget and waits for it
    // (true), or cuts `chunk` to what is already paid for (false).
    bool AwaitSourceBudget(std::uint64_t& chunk, std::uint64_t bytesPerSecond);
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
};

}  // namespace deployment
