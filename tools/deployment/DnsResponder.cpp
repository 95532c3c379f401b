/*
 * Builds a DNS reply datagram by hand in wire format: the 12-byte header, the question copied back
 * byte for byte, then answer records whose owner names are two-byte compression pointers into the
 * reply. Respond checks the header, parses the single question, looks the name up in the DnsTable
 * and lets the switch mode bend the result. Depending on the mode it withholds the reply, inverts
 * the identifier, sets an error code or the truncation flag, chains CNAME aliases, cuts the
 * datagram short or points a name at itself. The returned Exchange also carries the parsed name,
 * type and announced count for the server's log.
 */
#include "deployment/DnsResponder.h"

#include <cstdint>

namespace deployment {
namespace {

using Mode = DnsSwitches::Mode;

// The fixed header: identifier, flags, then four 16-bit section counts.
constexpr std::size_t kHeaderSize = 12;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeCname = 5;
constexpr std::uint16_t kTypeAny = 255;
constexpr std::uint16_t kClassIn = 1;
constexpr std::uint32_t kTtl = 60;
constexpr std::uint16_t kFlagResponse = 0x8000;
// Masking the query's flags with this keeps only the opcode and recursion-desired bits and drops
// the rest, including any response code the query carried.
constexpr std::uint16_t kFlagsFromQuery = 0x7900;  // opcode and recursion desired
constexpr std::uint16_t kFlagAuthoritative = 0x0400;
constexpr std::uint16_t kFlagTruncated = 0x0200;
constexpr std::uint16_t kFlagRecursionAvailable = 0x0080;
constexpr int kFormatError = 1;

// Reads a big-endian 16-bit value; the caller must already know that at + 1 lies inside bytes.
std::uint16_t Read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// Appends the low 16 bits of value in big-endian order; any higher bits are dropped.
void Put16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// A compression pointer is the two top bits set plus a 14-bit offset into the reply, so offset 12,
// the question name, is written as 0xC00C.
void PutPointer(std::string& out, std::size_t offset)
{
    Put16(out, 0xC000 | static_cast<std::uint32_t>(offset));
}

// Writes type, class IN, the 32-bit TTL as two 16-bit halves, then the data length. The caller
// must append exactly dataLength bytes of data after it.
void PutRecordHead(std::string& out, std::uint16_t type, std::size_t dataLength)
{
    Put16(out, type);
    Put16(out, kClassIn);
    Put16(out, kTtl >> 16);
    Put16(out, kTtl & 0xFFFF);
    Put16(out, static_cast<std::uint32_t>(dataLength));
}

struct Question {
    std::string name;
    std::uint16_t type = 0;
    std::size_t end = 0;  // offset just after the question
};

// Plain labels only: a query has no reason to compress its single name.
std::optional<Question> ReadQuestion(std::string_view query)
{
    Question question;
    std::size_t at = kHeaderSize;
    while (true) {
        if (at >= query.size()) {
            return std::nullopt;
        }
        const auto length = static_cast<unsigned char>(query[at]);
        ++at;
        if (length == 0) {
            break;
        }
        // A length byte with either top bit set (a pointer or a reserved form) is refused. So is a
        // label running past the end of the datagram, or a name that would exceed 253 characters,
        // dots included.
        if ((length & 0xC0) != 0 || at + length > query.size() || question.name.size() + length > 253) {
            return std::nullopt;
        }
        question.name += std::string(query.substr(at, length)) + ".";
        at += length;
    }
    // The 2-byte type and 2-byte class must follow the name; the class is never checked.
    if (at + 4 > query.size()) {
        return std::nullopt;
    }
    if (!question.name.empty()) {
        question.name.pop_back();
    }
    question.type = Read16(query, at);
    question.end = at + 4;
    return question;
}

}  // namespace

DnsResponder::Exchange DnsResponder::Respond(std::string_view query, const DnsSwitches& switches) const
{
    Exchange exchange;
    // A datagram too short for a header, or one that is itself a response, gets no reply at all:
    // exchange.reply stays empty.
    if (query.size() < kHeaderSize || (Read16(query, 2) & kFlagResponse) != 0) {
        return exchange;
    }
    const auto queryFlags = Read16(query, 2);
    // Every reply claims to be authoritative and to offer recursion, whatever the mode.
    std::uint16_t flags = kFlagResponse | (queryFlags & kFlagsFromQuery) | kFlagAuthoritative | kFlagRecursionAvailable;
    std::string reply(query.substr(0, 2));
    // Inverting every bit of the first identifier byte guarantees an identifier different from the
    // query's; for example, 0x12 becomes 0xED.
    if (switches.mode == Mode::WrongId) {
        reply[0] = static_cast<char>(~reply[0]);
    }

    // Exactly one question is handled. Any other question count, or a question that cannot be
    // read, gets a format-error reply with all four counts zero and no question section.
    const auto question = Read16(query, 4) == 1 ? ReadQuestion(query) : std::nullopt;
    if (!question) {
        Put16(reply, flags | kFormatError);
        for (int count = 0; count < 4; ++count) {
            Put16(reply, 0);
        }
        exchange.reply = reply;
        return exchange;
    }
    exchange.name = question->name;
    exchange.type = question->type;
    // Silent mode still returns the parsed name and type, so the query is logged even though
    // nothing is sent.
    if (switches.mode == Mode::Silent) {
        return exchange;
    }

    // The reply will be the header, the copied question, then the answers. The offset of anything
    // appended later is therefore answerBase plus the current size of answers.
    const std::size_t answerBase = question->end;
    std::string answers;
    int count = 0;
    const bool asksAddress = question->type == kTypeA || question->type == kTypeAny;
    if (asksAddress && switches.mode != Mode::Error) {
        std::size_t nameOffset = kHeaderSize;
        if (switches.mode == Mode::Cname) {
            // Each CNAME's owner is the current name, starting with the question at offset 12. Its
            // data is a new label "aliasN" followed by a pointer to the question name; the data
            // length is 1 + 6 + 2 = 9 bytes for "alias1". nameOffset then moves to that data, so
            // the next CNAME and the final A records hang off the latest alias.
            for (int link = 1; link <= switches.cnameChain; ++link) {
                const std::string label = "alias" + std::to_string(link);
                PutPointer(answers, nameOffset);
                PutRecordHead(answers, kTypeCname, 1 + label.size() + 2);
                nameOffset = answerBase + answers.size();
                answers.push_back(static_cast<char>(label.size()));
                answers += label;
                PutPointer(answers, kHeaderSize);
                ++count;
            }
        }
        // The lookup always uses the question's own name, so in cname mode the last alias is
        // answered with the question's addresses. A name missing from the table gets the fallback
        // address.
        for (const auto& address : table_.Lookup(question->name)) {
            if (switches.mode == Mode::CompressionLoop) {
                // This is the offset where this record's own name pointer is about to be written,
                // so the pointer points to itself.
                nameOffset = answerBase + answers.size();
            }
            PutPointer(answers, nameOffset);
            PutRecordHead(answers, kTypeA, 4);
            const auto bytes = address.to_bytes();
            answers.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            ++count;
        }
    }

    if (switches.mode == Mode::Error) {
        // Only the 4-bit response-code field is set. No answers were built in this mode, so count
        // stays zero.
        flags |= static_cast<std::uint16_t>(switches.rcode & 0xF);
    }
    if (switches.mode == Mode::Truncated) {
        flags |= kFlagTruncated;
        // The records are removed, but count, written below, still announces them.
        answers.clear();
    }
    if (switches.mode == Mode::Malformed && answers.size() > 6) {
        // Six bytes keep the first record's name pointer, type and class. The datagram then ends
        // inside that record while the full count is still announced.
        answers.resize(6);
    }
    Put16(reply, flags);
    // One question, and no authority or additional records.
    Put16(reply, 1);
    Put16(reply, static_cast<std::uint32_t>(count));
    Put16(reply, 0);
    Put16(reply, 0);
    // Copying the question back unchanged keeps offset 12 pointing at the queried name, which
    // every answer pointer relies on.
    reply += query.substr(kHeaderSize, question->end - kHeaderSize);
    reply += answers;
    exchange.reply = reply;
    exchange.answers = count;
    return exchange;
}

}  // namespace deployment
