/*
 * Builds a DNS query for A records, sends it over UDP, waits for one datagram and decodes the
 * reply with its own reader. Every name goes through ReadName, which follows compression pointers
 * and gives up after 32 hops. DecodeDnsReply therefore marks a reply unreadable, instead of
 * looping or reading past the end, whenever a record cannot be walked.
 */
#include "DnsQuery.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <sstream>

namespace toolstests {
namespace {

// Reads 16 bits big-endian, so the bytes 0x12 0x34 give 0x1234; the caller must ensure that at + 1
// is inside bytes.
std::uint16_t Read16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// Reads a possibly compressed name at `at`; `next` gets the offset after it in place.
std::optional<std::string> ReadName(const std::string& message, std::size_t at, std::size_t& next)
{
    // Appends each label and a dot, then drops the final dot at the zero label; each label and
    // each pointer uses one of the 32 hops. Example: the bytes 3,w,w,w,0 at offset 12 give "www"
    // and set next to 17.
    std::string name;
    bool jumped = false;
    for (int hops = 0; hops < 32; ++hops) {
        if (at >= message.size()) {
            return std::nullopt;
        }
        const auto length = static_cast<unsigned char>(message[at]);
        if ((length & 0xC0) == 0xC0) {
            if (at + 1 >= message.size()) {
                return std::nullopt;
            }
            // Only the first pointer sets next, because for the caller the name ends right after
            // those two bytes, wherever the jumps lead.
            if (!jumped) {
                next = at + 2;
            }
            jumped = true;
            at = Read16(message, at) & 0x3FFF;
            continue;
        }
        if (length == 0) {
            if (!jumped) {
                next = at + 1;
            }
            if (!name.empty()) {
                name.pop_back();
            }
            return name;
        }
        if (at + 1 + length > message.size()) {
            return std::nullopt;
        }
        name += message.substr(at + 1, length) + ".";
        at += 1 + length;
    }
    return std::nullopt;
}

}  // namespace

// Writes the id big-endian, then the rest of the fixed 12-byte header. Each dot-separated piece of
// name becomes a length byte followed by its text, so a.bc becomes 1,a,2,b,c. The query ends with
// the closing zero label and the question's type and class.
std::string MakeDnsQuery(std::uint16_t id, const std::string& name)
{
    std::string query;
    query.push_back(static_cast<char>(id >> 8));
    query.push_back(static_cast<char>(id & 0xFF));
    query += std::string("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
    std::istringstream labels(name);
    std::string label;
    while (std::getline(labels, label, '.')) {
        query.push_back(static_cast<char>(label.size()));
        query += label;
    }
    query += std::string("\x00\x00\x01\x00\x01", 5);
    return query;
}

// Sends from an ephemeral local port and returns the first datagram that arrives within wait, cut
// to at most 1500 bytes; no datagram or a receive error gives nullopt.
std::optional<std::string> ExchangeDatagram(const std::string& address, std::uint16_t port, const std::string& query,
                                            std::chrono::milliseconds wait)
{
    asio::io_context io;
    asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
    socket.send_to(asio::buffer(query), asio::ip::udp::endpoint(asio::ip::make_address_v4(address), port));
    std::string buffer(1500, '\0');
    std::optional<std::string> reply;
    socket.async_receive(asio::buffer(buffer), [&](const std::error_code& error, std::size_t length) {
        if (!error) {
            reply = buffer.substr(0, length);
        }
    });
    io.run_for(wait);
    return reply;
}

// raw is always kept, and the header fields are filled only when the datagram has at least 12
// bytes. readable is set only if every question and every announced record could be walked inside
// the datagram.
DnsReply DecodeDnsReply(const std::string& datagram)
{
    DnsReply reply;
    reply.raw = datagram;
    if (datagram.size() < 12) {
        return reply;
    }
    reply.id = Read16(datagram, 0);
    reply.flags = Read16(datagram, 2);
    // answerCount comes from the header even when the records behind it turn out to be unreadable.
    reply.answerCount = Read16(datagram, 6);
    std::size_t at = 12;
    for (int question = Read16(datagram, 4); question > 0; --question) {
        if (!ReadName(datagram, at, at)) {
            return reply;
        }
        // Skips the question's type and class, four bytes.
        at += 4;
    }
    for (int answer = 0; answer < reply.answerCount; ++answer) {
        // Each record is a name followed by 10 fixed bytes, with the type first and the data
        // length in the last two.
        if (!ReadName(datagram, at, at) || at + 10 > datagram.size()) {
            return reply;
        }
        const auto type = Read16(datagram, at);
        const auto length = Read16(datagram, at + 8);
        const auto data = at + 10;
        if (data + length > datagram.size()) {
            return reply;
        }
        if (type == 1 && length == 4) {
            reply.addresses.push_back(std::to_string(static_cast<unsigned char>(datagram[data])) + "." +
                                      std::to_string(static_cast<unsigned char>(datagram[data + 1])) + "." +
                                      std::to_string(static_cast<unsigned char>(datagram[data + 2])) + "." +
                                      std::to_string(static_cast<unsigned char>(datagram[data + 3])));
        }
        // An alias may point anywhere in the message, so it is read against the whole datagram.
        if (type == 5) {
            std::size_t ignored = 0;
            const auto alias = ReadName(datagram, data, ignored);
            if (!alias) {
                return reply;
            }
            reply.aliases.push_back(*alias);
        }
        at = data + length;
    }
    reply.readable = true;
    return reply;
}

}  // namespace toolstests
