/*
 * Serves HTTP/1.1 over one accepted TCP or TLS connection. It is a class template, instantiated
 * for both stream types at the end of the file. Each request runs ReadHead, OnHead, Prepare or
 * PrepareStatus, PrepareBody, WriteHead, then SendBody in slices, until Finish logs the request
 * and either reads the next head on the same connection or closes it. Every asynchronous handler
 * captures a shared_ptr to the connection, keeping it alive while any handler is pending. The
 * single timer_ serves the head deadline, stalls, rate pauses and source-budget waits, and source
 * faults are read again at several steps, so a switch changed mid-response takes effect.
 */
#include "deployment/HttpConnection.h"

#include "deployment/ByteRange.h"
#include "deployment/PackageContent.h"

#include <asio/read_until.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <limits>
#include <type_traits>

namespace deployment {
namespace {

using PlainStream = asio::ip::tcp::socket;
using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// The read buffer's maximum size: a head longer than 16 KiB makes async_read_until fail, and the
// connection is closed.
constexpr std::size_t kLargestHead = 16 * 1024;
// How often a stalled body checks again; each check re-enters SendBody, which reads the faults
// afresh.
constexpr auto kStallPoll = std::chrono::milliseconds(20);
// A rate-limited body is written in slices of one twentieth of the rate. For example, 100000
// bytes/s gives writes of 5000 bytes, each followed by a matching pause.
constexpr std::uint64_t kRateSlicesPerSecond = 20;

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any code not listed gets the generic phrase "Status".
    default: return "Status";
    }
}

// Every field name of a response head in lower case; the status line stays as it is.
std::string LowerCaseFieldNames(std::string head)
{
    // Starting after the first CRLF leaves the status line unchanged. A line with no colon before
    // its end, such as the blank line that ends the head, is skipped.
    std::size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const std::size_t start = line + 2;
        const std::size_t colon = head.find(':', start);
        line = head.find("\r\n", start);
        if (colon == std::string::npos || colon > line) {
            continue;
        }
        for (std::size_t i = start; i < colon; ++i) {
            head[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(head[i])));
        }
    }
    return head;
}

// The announced length: the true one moved by the switch's delta, kept between zero and the
// largest length a client can take (a signed 64-bit count).
std::uint64_t AnnouncedLength(std::uint64_t length, std::int64_t delta)
{
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (delta < 0) {
        // Computed as -(delta + 1) + 1 so that even the most negative delta negates without
        // overflow. For example, delta -1 gives cut 1, so a 100-byte body is announced as 99.
        const auto cut = static_cast<std::uint64_t>(-(delta + 1)) + 1;
        return cut >= length ? 0 : length - cut;
    }
    const auto grown = static_cast<std::uint64_t>(delta);
    // Growth is capped at the signed 64-bit maximum instead of wrapping: length 10 with delta 5
    // announces 15.
    return length >= kLargest || grown >= kLargest - length ? kLargest : length + grown;
}

std::string EndpointText(const asio::ip::tcp::endpoint& endpoint)
{
    return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace

template <typename Stream>
HttpConnection<Stream>::HttpConnection(Stream stream, const ServingContext& context)
    : stream_(std::move(stream)), context_(context), timer_(stream_.get_executor()), readBuffer_(kLargestHead)
{
    // The endpoints are read with errors ignored, so a client that has already gone gives default
    // endpoints instead of an exception.
    std::error_code ignored;
    const auto& socket = stream_.lowest_layer();
    client_ = EndpointText(socket.remote_endpoint(ignored));
    const auto local = socket.local_endpoint(ignored);
    server_ = EndpointText(local);
    localAddress_ = local.address().to_v4();
}

template <typename Stream>
HttpConnection<Stream>::~HttpConnection()
{
    // A response still active when the connection is destroyed, for example when the deployment
    // stops mid-body, is logged with result "stopped" and the bytes sent so far.
    if (response_.active) {
        response_.record["bytes"] = Json::UInt64(response_.sent);
        response_.record["result"] = "stopped";
        context_.requestLog.Append(response_.record);
    }
}

template <typename Stream>
void HttpConnection<Stream>::Start()
{
    // A TLS connection completes the server handshake first. If the handshake fails, nothing else
    // is scheduled, and the connection ends when its last handler is done.
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        stream_.async_handshake(asio::ssl::stream_base::server,
                                [self = this->shared_from_this()](const std::error_code& error) {
                                    if (!error) {
                                        self->ReadHead();
                                    }
                                });
    } else {
        ReadHead();
    }
}

template <typename Stream>
void HttpConnection<Stream>::ReadHead()
{
    // One deadline for the whole head, waiting for it included: a client sending nothing, or a
    // byte now and then, is dropped when it passes.
    readingHead_ = true;
    timer_.expires_after(context_.headTimeout);
    timer_.async_wait([self = this->shared_from_this()](const std::error_code& error) {
        // A time-out that raced with the head's arrival is stale: the timer was cancelled or
        // set again by then.
        if (!error && self->readingHead_ && self->timer_.expiry() <= std::chrono::steady_clock::now()) {
            self->Close();
        }
    });
    asio::async_read_until(stream_, readBuffer_, "\r\n\r\n",
                           [self = this->shared_from_this()](const std::error_code& error, std::size_t length) {
                               // Clearing readingHead_ before cancelling makes a timer completion
                               // that is already queued ignore itself.
                               self->readingHead_ = false;
                               self->timer_.cancel();
                               if (error) {
                                   self->Close();
                                   return;
                               }
                               // length runs up to and including the blank line. Any bytes after
                               // it, such as a pipelined next request, stay in readBuffer_ for the
                               // next ReadHead.
                               const auto data = self->readBuffer_.data();
                               std::string text(asio::buffers_begin(data), asio::buffers_begin(data) + length);
                               self->readBuffer_.consume(length);
                               self->OnHead(text);
                           });
}

template <typename Stream>
void HttpConnection<Stream>::OnHead(const std::string& text)
{
    // Each request starts from a fresh Response, so bookings, offsets and the recorded flag from
    // the previous request on this connection never carry over.
    response_ = Response{};
    response_.active = true;
    response_.record["kind"] = "http";
    response_.record["scheme"] = std::is_same_v<Stream, TlsStream> ? "https" : "http";
    response_.record["client"] = client_;
    response_.record["server"] = server_;

    const auto request = HttpRequestHead::Parse(text);
    // A head that cannot be parsed gets a 400, and the connection closes after it.
    if (!request) {
        response_.keepAlive = false;
        PrepareStatus(400, "");
        WriteHead();
        return;
    }
    Prepare(*request);
    // HEAD keeps the head prepared as for GET, Content-Length included, but sends no body bytes.
    if (request->method == "HEAD") {
        response_.bodyLength = 0;
        response_.closeAfterBody = false;
    }
    WriteHead();
}

template <typename Stream>
void HttpConnection<Stream>::Prepare(const HttpRequestHead& request)
{
    auto& record = response_.record;
    const auto host = request.Field("Host");
    // The source is chosen from the local address the client reached, the Host field and whether
    // the stream is TLS. An empty result means no source and is answered 404.
    response_.source = context_.sources.SourceOf(localAddress_, host, std::is_same_v<Stream, TlsStream>);
    response_.keepAlive = request.KeepAlive();
    record["source"] = response_.source;
    record["host"] = host;
    record["method"] = request.method;
    record["path"] = request.target;
    record["range"] = request.Field("Range");

    // A request body (never sent by the clients of these sources) cannot be skipped safely.
    if (request.HasField("Content-Length") || request.HasField("Transfer-Encoding")) {
        response_.keepAlive = false;
    }
    if (response_.source.empty()) {
        PrepareStatus(404, "");
        return;
    }
    // The checks run in this order: forced status, redirect, method, then resource. A fault status
    // or redirect therefore applies even to unknown paths and other methods.
    const auto faults = context_.switches.Faults(response_.source);
    if (faults.status != 0) {
        PrepareStatus(faults.status, "");
        return;
    }
    if (!faults.redirect.empty()) {
        // A redirect without "://" names another source and goes to that source's base URL. The
        // request target is appended unchanged, so /pkg becomes that base URL followed by /pkg.
        const auto base = faults.redirect.find("://") == std::string::npos ? context_.sources.BaseUrl(faults.redirect)
                                                                           : faults.redirect;
        PrepareStatus(302, "Location: " + base + request.target + "\r\n");
        return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        PrepareStatus(405, "Allow: GET, HEAD\r\n");
        return;
    }
    // Resources are matched on request.Path(); a miss is answered 404.
    const auto resource = context_.resources.find(request.Path());
    if (resource == context_.resources.end()) {
        PrepareStatus(404, "");
        return;
    }
    // served is a copy, so content built by contentUnder for these faults never replaces the
    // shared resource.
    auto served = resource->second;
    if (served.contentUnder) {
        served.content = served.contentUnder(faults);
    }
    PrepareBody(request, served, faults);
}

template <typename Stream>
void HttpConnection<Stream>::PrepareStatus(int status, const std::string& extraFields)
{
    const std::string text = std::to_string(status) + " " + ReasonPhrase(status) + "\n";
    response_.record["status"] = status;
    // The status text doubles as the body: "404 Not Found\n" is 14 bytes.
    response_.body = Resource{std::make_shared<TextContent>(text), "text/plain", {}};
    response_.bodyLength = text.size();
    response_.head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n" + extraFields +
                     "Content-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) + "\r\n";
}

template <typename Stream>
void HttpConnection<Stream>::PrepareBody(const HttpRequestHead& request, const Resource& resource,
                                         const SourceFaults& faults)
{
    const auto size = resource.content->Size();
    // With ignoreRanges set, every request gets the whole body and a 200, whatever its Range field
    // says.
    auto range = faults.ignoreRanges ? ByteRange{ByteRange::Kind::Whole, 0, size == 0 ? 0 : size - 1}
                                     : ByteRange::Resolve(request.Field("Range"), size);
    if (range.kind == ByteRange::Kind::Partial) {
        // The shift and extra faults move a satisfiable range, clamped to the last byte. For size
        // 100, bytes=10-19 with shift 5 and extra 3 serves bytes 15-27.
        range.first = std::min(range.first + faults.rangeShift, size - 1);
        range.last = std::min(range.last + faults.rangeShift + faults.rangeExtra, size - 1);
    }
    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        PrepareStatus(416, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
        return;
    }
    std::string fields = faults.ignoreRanges ? "Accept-Ranges: none\r\n" : "Accept-Ranges: bytes\r\n";
    int status = 200;
    std::uint64_t length = size;
    if (range.kind == ByteRange::Kind::Partial) {
        status = 206;
        length = range.last - range.first + 1;
        response_.bodyOffset = range.first;
        fields += "Content-Range: bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                  std::to_string(size) + "\r\n";
    }
    const auto announced = AnnouncedLength(length, faults.lengthDelta);
    response_.body = resource;
    // The smaller length is what gets sent. Announcing 110 for 100 true bytes sends 100, and
    // closeAfterBody marks that the promised rest never comes; announcing 90 sends only 90.
    response_.bodyLength = std::min(length, announced);
    response_.closeAfterBody = announced > length;
    response_.record["status"] = status;
    response_.head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n" + fields +
                     "Content-Type: " + resource.contentType + "\r\n";
    if (faults.noLength) {
        // Only the end of the connection tells the client where the body ends.
        response_.keepAlive = false;
        return;
    }
    response_.record["length"] = Json::UInt64(announced);
    response_.head += "Content-Length: " + std::to_string(announced) + "\r\n";
}

template <typename Stream>
void HttpConnection<Stream>::WriteHead()
{
    response_.head += "Server: vnmini-deployment\r\n";
    // The Connection field is added last, so it reflects keepAlive after every preparation step
    // that changed it.
    response_.head += response_.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // The faults are read again here; a request with no source gets none.
    const auto faults = response_.source.empty() ? SourceFaults{} : context_.switches.Faults(response_.source);
    if (faults.lowerCaseFields) {
        response_.head = LowerCaseFieldNames(response_.head);
    }
    // The interim status is prepended as a complete head of its own, after lower-casing, ahead of
    // the real head.
    if (faults.interimStatus != 0) {
        response_.head = "HTTP/1.1 " + std::to_string(faults.interimStatus) + " " +
                         ReasonPhrase(faults.interimStatus) + "\r\n\r\n" + response_.head;
    }
    // response_.head stays alive until the write completes, because the handler holds the
    // connection.
    asio::async_write(stream_, asio::buffer(response_.head),
                      [self = this->shared_from_this()](const std::error_code& error, std::size_t) {
                          if (error) {
                              self->Finish("client_closed");
                              return;
                          }
                          self->SendBody();
                      });
}

template <typename Stream>
void HttpConnection<Stream>::SendBody()
{
    auto& response = response_;
    // When sent equals bodyLength, an empty body included, the request ends with EndResult's
    // verdict.
    if (response.sent == response.bodyLength) {
        Finish(EndResult());
        return;
    }
    const auto faults = response.source.empty() ? SourceFaults{} : context_.switches.Faults(response.source);
    // dropAfter ends the connection once that many body bytes are out. stallAfter instead polls
    // every 20 ms while sent has reached it, and resumes once the switch is lifted or raised.
    if (faults.dropAfter && response.sent >= *faults.dropAfter) {
        Finish("dropped");
        return;
    }
    if (faults.stallAfter && response.sent >= *faults.stallAfter) {
        WaitThenSendBody(kStallPoll);
        return;
    }
    // Each write is bounded by the rest of the body, the largest view, the distance to the drop
    // and stall points, and one rate slice. The drop and stall therefore happen exactly at their
    // byte counts.
    std::uint64_t chunk = std::min<std::uint64_t>(response.bodyLength - response.sent, PackageContent::kLargestView);
    if (faults.dropAfter) {
        chunk = std::min(chunk, *faults.dropAfter - response.sent);
    }
    if (faults.stallAfter) {
        chunk = std::min(chunk, *faults.stallAfter - response.sent);
    }
    if (faults.rateLimit != 0) {
        // The floor of 1 keeps a rate below 20 bytes/s moving, one byte per write.
        chunk = std::min(chunk, std::max<std::uint64_t>(1, faults.rateLimit / kRateSlicesPerSecond));
    }
    // The source budget may postpone the write; SendBody then runs again from the timer.
    if (AwaitSourceBudget(chunk, faults.sourceRateLimit)) {
        return;
    }
    const auto view = response.body.content->View(response.bodyOffset + response.sent, static_cast<std::size_t>(chunk));
    asio::async_write(
        stream_, asio::buffer(view.data(), view.size()),
        [self = this->shared_from_this(), rate = faults.rateLimit](const std::error_code& error, std::size_t written) {
            // sent and the booking are updated before the error check, so bytes written before the
            // client closed are still counted in the log.
            self->response_.sent += written;
            self->UseBooking(written);
            if (error) {
                self->Finish("client_closed");
                return;
            }
            if (rate == 0) {
                self->SendBody();
                return;
            }
            // Every byte has gone out: the pause that keeps the rate must not hide that from
            // the log when the client closes during it.
            if (self->response_.sent == self->response_.bodyLength) {
                self->Record(self->EndResult());
            }
            // The pause matches the bytes just written: 5000 bytes at 100000 bytes/s waits 50 ms.
            self->WaitThenSendBody(std::chrono::nanoseconds(written * 1'000'000'000ULL / rate));
        });
}

template <typename Stream>
void HttpConnection<Stream>::WaitThenSendBody(std::chrono::nanoseconds delay)
{
    timer_.expires_after(delay);
    timer_.async_wait([self = this->shared_from_this()](const std::error_code& error) {
        // A cancelled timer, which Close causes, ends the send loop.
        if (error) {
            return;
        }
        self->SendBody();
    });
}

template <typename Stream>
bool HttpConnection<Stream>::AwaitSourceBudget(std::uint64_t& chunk, std::uint64_t bytesPerSecond)
{
    auto& response = response_;
    // Without a source rate limit, bookings left from an earlier limit are dropped, so lifting the
    // switch takes effect at once.
    if (bytesPerSecond == 0) {
        response.bookings.clear();
        response.bookedBytes = 0;
        return false;
    }
    // Never more than the body still needs, so that no budget is left unused at its end.
    while (response.bookings.size() < 2 && response.sent + response.bookedBytes < response.bodyLength) {
        const auto bytes = std::min(response.bodyLength - response.sent - response.bookedBytes,
                                    SourceRateBudget::SliceBytes(bytesPerSecond));
        response.bookings.push_back({bytes, context_.rateBudget.Reserve(response.source, bytes, bytesPerSecond)});
        response.bookedBytes += bytes;
    }
    const auto due = response.bookings.front().due;
    // If the first booking is not due yet, the timer waits until then, and SendBody starts over
    // with the faults read afresh.
    if (due > SourceRateBudget::Clock::now()) {
        timer_.expires_at(due);
        timer_.async_wait([self = this->shared_from_this()](const std::error_code& error) {
            if (!error) {
                self->SendBody();
            }
        });
        return true;
    }
    // The write is cut to the due booking, so one write never spends a booking that is not due
    // yet.
    chunk = std::min(chunk, response.bookings.front().bytes);
    return false;
}

template <typename Stream>
void HttpConnection<Stream>::UseBooking(std::uint64_t written)
{
    auto& response = response_;
    if (response.bookings.empty()) {
        return;
    }
    auto& front = response.bookings.front();
    // The write is charged to the front booking, which is removed once it is used up.
    const auto used = std::min(front.bytes, written);
    front.bytes -= used;
    response.bookedBytes -= used;
    if (front.bytes == 0) {
        response.bookings.pop_front();
    }
}

template <typename Stream>
void HttpConnection<Stream>::Record(const char* result)
{
    auto& response = response_;
    // Each request is logged at most once. The rate path logs when the last byte goes out, and
    // Finish then calls Record again.
    if (response.recorded) {
        return;
    }
    response.recorded = true;
    response.record["bytes"] = Json::UInt64(response.sent);
    response.record["result"] = result;
    context_.requestLog.Append(response.record);
}

template <typename Stream>
void HttpConnection<Stream>::Finish(const char* result)
{
    auto& response = response_;
    Record(result);
    response.active = false;
    // Only a complete response on a keep-alive connection is reused; every other result closes the
    // connection.
    const bool reuse = std::string_view(result) == "complete" && response.keepAlive;
    if (!reuse) {
        Close();
        return;
    }
    // The next request on the same connection gets its own head deadline.
    ReadHead();
}

template <typename Stream>
void HttpConnection<Stream>::Close()
{
    std::error_code ignored;
    // Cancelling the timer ends any pending wait. Shutting down and closing the socket makes
    // pending reads and writes complete with errors, so their handlers release the connection.
    timer_.cancel();
    auto& socket = stream_.lowest_layer();
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// Explicit instantiations for plain TCP and TLS streams, since the member definitions exist only
// in this file.
template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;

}  // namespace deployment
