/*
 * Encodes the A-record query and decodes the reply in DNS wire format, with 16-bit fields
 * big-endian except the identifier. IsAcceptableDnsReply judges a reply by its header alone.
 * ParseDnsReply then skips the questions and walks the answer records, using DecodeDnsName, which
 * follows compression pointers, for owner and alias names.
 */
#include "nettool/DnsMessage.h"

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxQuestionNameLength = 255;
// The decoded name and its final dot fill at most this many characters.
constexpr std::size_t kMaxNameText = 127;
constexpr std::uint8_t kPointerBits = 0xC0;
constexpr std::uint16_t kQueryFlags = 0x0100;
constexpr std::uint16_t kReplyFlags = 0x8100;
constexpr std::uint16_t kIgnoredReplyFlags = 0x0400 | 0x0080;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeCname = 5;
constexpr std::uint16_t kClassInternet = 1;
// Type, class, time to live and data length of an answer record.
constexpr std::size_t kRecordFixedSize = 10;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::uint16_t Read16(std::span<const std::uint8_t> message, std::size_t offset)
{
    return static_cast<std::uint16_t>(message[offset] << 8 | message[offset + 1]);
}

// Question names are never compressed: plain labels up to the zero byte.
bool SkipQuestionName(std::span<const std::uint8_t> message, std::size_t& offset)
{
    while (offset < message.size()) {
        const std::uint8_t length = message[offset];
        if ((length & kPointerBits) != 0) {
            return false;
        }
        // A label of length n takes n + 1 bytes; the zero byte ends the name and is skipped too,
        // leaving offset on the question's type. A length running past the end ends the loop with
        // false.
        offset += 1 + length;
        if (length == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string DnsAnswer::AddressText() const
{
    std::string text;
    for (const auto& address : addresses) {
        if (!text.empty()) {
            text += ';';
        }
        text += address.ToString();
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> BuildDnsQuery(std::uint16_t queryId, std::string_view host)
{
    std::vector<std::uint8_t> name;
    while (!host.empty()) {
        const std::size_t dot = host.find('.');
        const std::string_view label = host.substr(0, dot);
        // Empty parts, from a leading, trailing or doubled dot, are skipped: "a..b." gives the
        // labels a and b.
        host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
        if (label.empty()) {
            continue;
        }
        if (label.size() > kMaxLabelLength) {
            return std::nullopt;
        }
        name.push_back(static_cast<std::uint8_t>(label.size()));
        name.insert(name.end(), label.begin(), label.end());
    }
    name.push_back(0);
    // Counts the length bytes and the final zero: "ab.cd" makes 1+2+1+2+1 = 7 bytes.
    if (name.size() > kMaxQuestionNameLength) {
        return std::nullopt;
    }

    std::vector<std::uint8_t> query;
    // Identifier low byte first, as IsAcceptableDnsReply compares it. Then come, in network order,
    // the flags, one question and no answer, authority or additional records.
    query.push_back(static_cast<std::uint8_t>(queryId & 0xFF));
    query.push_back(static_cast<std::uint8_t>(queryId >> 8));
    Put16(query, kQueryFlags);
    Put16(query, 1);
    Put16(query, 0);
    Put16(query, 0);
    Put16(query, 0);
    query.insert(query.end(), name.begin(), name.end());
    Put16(query, kTypeA);
    Put16(query, kClassInternet);
    return query;
}

bool IsAcceptableDnsReply(std::span<const std::uint8_t> reply, std::uint16_t queryId)
{
    if (reply.size() < kHeaderSize) {
        return false;
    }
    const bool sameId = reply[0] == (queryId & 0xFF) && reply[1] == (queryId >> 8);
    // Masks out only the two ignored bits, so any other bit set (truncation, a non-zero response
    // code, another opcode) or recursion-desired clear makes the flags differ.
    const bool answered = (Read16(reply, 2) & ~kIgnoredReplyFlags) == kReplyFlags;
    return sameId && answered && Read16(reply, 6) > 0;
}

std::optional<std::string> DecodeDnsName(std::span<const std::uint8_t> message, std::size_t& offset)
{
    std::string name;
    std::size_t at = offset;
    // partStart is where the current run of labels began; each pointer must go below it, so the
    // targets strictly decrease and the loop must end.
    std::size_t partStart = offset;
    std::optional<std::size_t> end;
    for (;;) {
        if (at >= message.size()) {
            return std::nullopt;
        }
        const std::uint8_t length = message[at];
        if (length == 0) {
            break;
        }
        if ((length & kPointerBits) != 0) {
            if (at + 1 >= message.size()) {
                return std::nullopt;
            }
            // The low 6 bits of the first byte and the whole second byte form the target: C0 0C
            // points to offset 12, just after the header.
            const std::size_t target = static_cast<std::size_t>(length & ~kPointerBits) << 8 | message[at + 1];
            if (target >= partStart) {
                return std::nullopt;
            }
            // Only the first pointer fixes where the name ends in the message; later ones are
            // followed inside earlier names.
            if (!end) {
                end = at + 2;
            }
            at = partStart = target;
            continue;
        }
        if (at + 1 + length > message.size()) {
            return std::nullopt;
        }
        name.append(reinterpret_cast<const char*>(message.data() + at + 1), length);
        name += '.';
        if (name.size() > kMaxNameText) {
            return std::nullopt;
        }
        at += 1 + length;
    }
    // Without a pointer the name ends after its zero byte; with one, right after the first
    // pointer's two bytes.
    offset = end.value_or(at + 1);
    if (!name.empty()) {
        name.pop_back();
    }
    return name;
}

std::optional<DnsAnswer> ParseDnsReply(std::span<const std::uint8_t> reply)
{
    if (reply.size() < kHeaderSize) {
        return std::nullopt;
    }
    std::size_t offset = kHeaderSize;
    for (std::uint16_t question = Read16(reply, 4); question > 0; --question) {
        if (!SkipQuestionName(reply, offset)) {
            return std::nullopt;
        }
        // Skips the question's type and class; an offset pushed past the end is caught by the next
        // name decode.
        offset += 4;
    }

    DnsAnswer answer;
    for (std::uint16_t record = Read16(reply, 6); record > 0; --record) {
        if (!DecodeDnsName(reply, offset) || offset + kRecordFixedSize > reply.size()) {
            return std::nullopt;
        }
        const std::uint16_t type = Read16(reply, offset);
        const std::size_t dataLength = Read16(reply, offset + 8);
        const std::size_t data = offset + kRecordFixedSize;
        offset = data + dataLength;
        if (offset > reply.size()) {
            return std::nullopt;
        }
        // Records of any other type are passed over by their data length alone.
        if (type == kTypeA) {
            if (dataLength < 4) {
                return std::nullopt;
            }
            answer.addresses.push_back({{reply[data], reply[data + 1], reply[data + 2], reply[data + 3]}});
        } else if (type == kTypeCname) {
            std::size_t aliasOffset = data;
            // The view ends at this record's data, so an alias cannot be read past its record,
            // while pointers into earlier parts of the reply still resolve.
            auto alias = DecodeDnsName(reply.first(offset), aliasOffset);
            if (!alias) {
                return std::nullopt;
            }
            answer.aliases.push_back(std::move(*alias));
        }
    }
    return answer;
}
