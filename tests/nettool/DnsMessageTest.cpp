/*
 * Tests DNS message encoding and decoding against byte sequences written by hand with the Message
 * builder. BuildDnsQuery must produce one exact query and refuse names that do not fit.
 * IsAcceptableDnsReply checks only the header. DecodeDnsName follows compression pointers
 * backwards only and reports where the name ended. ParseDnsReply collects aliases and IPv4
 * addresses and rejects replies whose counts, lengths or names do not match their bytes. The
 * builder writes the identifier low byte first and every other 16-bit field high byte first,
 * matching the expected query bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nettool/DnsMessage.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kId = 0x1234;

// Writes DNS messages byte by byte, so that each case shows exactly what it sends.
struct Message {
    Bytes bytes;

    Message& U8(std::uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // Big-endian, as DNS fields are.
    Message& U16(std::uint16_t value) { return U8(value >> 8).U8(value & 0xFF); }
    Message& Header(std::uint16_t flags, std::uint16_t questions, std::uint16_t answers)
    {
        // The identifier is written low byte first, as the expected query's leading 0x34, 0x12
        // shows. It is followed by the flags, the question and answer counts, and two zero counts.
        return U8(kId & 0xFF).U8(kId >> 8).U16(flags).U16(questions).U16(answers).U16(0).U16(0);
    }
    Message& Label(const std::string& label)
    {
        U8(static_cast<std::uint8_t>(label.size()));
        bytes.insert(bytes.end(), label.begin(), label.end());
        return *this;
    }
    // The two top bits mark a compression pointer; the rest of the 14 bits hold the offset.
    Message& Pointer(std::size_t offset) { return U8(0xC0 | (offset >> 8)).U8(offset & 0xFF); }
    Message& Question(const std::vector<std::string>& labels)
    {
        for (const auto& label : labels) {
            Label(label);
        }
        // Zero byte ending the name, then type 1 (A) and class 1 (IN).
        return U8(0).U16(1).U16(1);
    }
    // Type, class, time to live and data length of a record whose name was just written.
    Message& RecordHead(std::uint16_t type, std::uint16_t dataLength)
    {
        // Class 1, then the 32-bit time to live as two 16-bit halves (300 seconds), then the data
        // length.
        return U16(type).U16(1).U16(0).U16(300).U16(dataLength);
    }
    Message& Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return U8(a).U8(b).U8(c).U8(d); }
    std::size_t Size() const { return bytes.size(); }
};

TEST(DnsMessageTest, QueryCarriesOneLabelPerNonEmptyPart)
{
    // Header with flags 0x0100 and one question, the labels "a", "b", "c", the final zero byte,
    // then type and class.
    const Bytes expected = {0x34, 0x12, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x01, 'a',  0x01, 'b',  0x01, 'c',  0x00, 0x00, 0x01, 0x00, 0x01};
    // A trailing, doubled or leading dot only adds empty parts, which are dropped, so all four
    // hosts give the same bytes.
    for (const char* host : {"a.b.c", "a.b.c.", "a..b.c", ".a.b.c"}) {
        SCOPED_TRACE(host);
        const auto query = BuildDnsQuery(kId, host);
        ASSERT_TRUE(query);
        EXPECT_EQ(*query, expected);
    }
}

TEST(DnsMessageTest, QueryRefusesNamesThatDoNotFitTheQuestion)
{
    const std::string longest63(63, 'x');
    // 3 x (1 + 63) + (1 + 61) + the final zero byte: exactly 255.
    const std::string fullName = longest63 + "." + longest63 + "." + longest63 + "." + std::string(61, 'y');
    EXPECT_TRUE(BuildDnsQuery(kId, longest63 + ".com"));
    EXPECT_TRUE(BuildDnsQuery(kId, fullName));
    // A 64-byte label is one over the 63-byte limit.
    EXPECT_FALSE(BuildDnsQuery(kId, std::string(64, 'x') + ".com"));
    // One more byte makes the encoded name 256 bytes.
    EXPECT_FALSE(BuildDnsQuery(kId, fullName + "y"));
}

TEST(DnsMessageTest, AcceptsOnlyAnAnsweredReplyToThisQuery)
{
    struct Case {
        const char* what;
        Bytes reply;
        bool accepted;
    };
    // Overwrites the identifier in the same low-byte-first order that Header uses.
    auto withId = [](std::uint16_t id, Bytes bytes) {
        bytes[0] = id & 0xFF;
        bytes[1] = id >> 8;
        return bytes;
    };
    const Case cases[] = {
        {"answered", Message().Header(0x8180, 1, 1).bytes, true},
        {"authoritative, no recursion available", Message().Header(0x8500, 1, 1).bytes, true},
        {"identifier in the other byte order", withId(0x3412, Message().Header(0x8180, 1, 1).bytes), false},
        {"other identifier", withId(0x1235, Message().Header(0x8180, 1, 1).bytes), false},
        {"truncated", Message().Header(0x8380, 1, 1).bytes, false},
        {"server failure", Message().Header(0x8182, 1, 1).bytes, false},
        {"name error", Message().Header(0x8183, 1, 1).bytes, false},
        {"a query, not a response", Message().Header(0x0100, 1, 1).bytes, false},
        {"recursion not desired", Message().Header(0x8080, 1, 1).bytes, false},
        {"no answer record", Message().Header(0x8180, 1, 0).bytes, false},
        {"shorter than a header", Bytes{0x34, 0x12, 0x81, 0x80}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_EQ(IsAcceptableDnsReply(testCase.reply, kId), testCase.accepted);
    }
}

// The header is left zero; names start at 12.
class DnsNameTest : public ::testing::Test {
protected:
    // Twelve zero bytes stand in for a header, so name offsets match real messages.
    DnsNameTest() { message.bytes.assign(12, 0); }

    Message message;
};

TEST_F(DnsNameTest, FollowsPointersToEarlierNames)
{
    const std::size_t full = message.Size();
    message.Label("www").Label("example").Label("com").U8(0);
    const std::size_t mail = message.Size();
    // full + 4 skips the "www" label (1 + 3 bytes) and lands on "example".
    message.Label("mail").Pointer(full + 4);
    const std::size_t chained = message.Size();
    message.Label("x").Pointer(mail);
    const std::size_t pointerOnly = message.Size();
    // A name made of a single pointer, pointing back to another name that itself ends in a
    // pointer.
    message.Pointer(chained);
    const std::size_t empty = message.Size();
    message.U8(0);

    struct Case {
        std::size_t offset;
        std::string name;
        std::size_t end;
    };
    const Case cases[] = {
        {full, "www.example.com", mail},
        {mail, "mail.example.com", chained},
        {chained, "x.mail.example.com", pointerOnly},
        {pointerOnly, "x.mail.example.com", empty},
        {empty, "", empty + 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::size_t offset = testCase.offset;
        EXPECT_EQ(DecodeDnsName(message.bytes, offset), testCase.name);
        EXPECT_EQ(offset, testCase.end);
    }
}

TEST_F(DnsNameTest, RejectsPointersThatDoNotLeadBack)
{
    struct Case {
        const char* what;
        std::function<std::size_t(Message&)> write;  // returns where the name to decode starts
    };
    const Case cases[] = {
        {"pointer to itself",
         [](Message& m) {
             const std::size_t at = m.Size();
             m.Pointer(at);
             return at;
         }},
        {"pointer forward",
         [](Message& m) {
             const std::size_t at = m.Size();
             m.Pointer(at + 2).Label("later").U8(0);
             return at;
         }},
        {"pointer into its own labels",
         [](Message& m) {
             const std::size_t at = m.Size();
             m.Label("loop").Pointer(at);
             return at;
         }},
        {"loop through an earlier name",
         [](Message& m) {
             const std::size_t earlier = m.Size();
             // earlier + 4 is just past this 2-byte label and 2-byte pointer, which is where the
             // next pointer is written, and that pointer leads back to earlier, closing the loop.
             m.Label("a").Pointer(earlier + 4);
             const std::size_t at = m.Size();
             m.Pointer(earlier);
             return at;
         }},
        {"pointer cut off", [](Message& m) {
             const std::size_t at = m.Size();
             // Only the first byte of a pointer, at the very end of the message.
             m.U8(0xC0);
             return at;
         }},
        {"label past the end", [](Message& m) {
             const std::size_t at = m.Size();
             m.U8(5).U8('a');
             return at;
         }},
        {"no final zero byte", [](Message& m) {
             const std::size_t at = m.Size();
             m.Label("abc");
             return at;
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        Message m;
        // Each case gets a fresh message, so the cases cannot affect one another.
        m.bytes.assign(12, 0);
        std::size_t offset = testCase.write(m);
        EXPECT_FALSE(DecodeDnsName(m.bytes, offset));
    }
}

TEST_F(DnsNameTest, RefusesNamesLongerThanTheOutput)
{
    message.Label(std::string(63, 'x')).Label(std::string(62, 'y')).U8(0);
    const std::size_t tooLong = message.Size();
    message.Label(std::string(63, 'x')).Label(std::string(63, 'y')).U8(0);

    std::size_t offset = 12;
    const auto longest = DecodeDnsName(message.bytes, offset);
    ASSERT_TRUE(longest);
    // 63 + 1 dot + 62 = 126 characters is the longest name accepted; the second name, at 127, is
    // refused.
    EXPECT_EQ(longest->size(), 126u);
    offset = tooLong;
    EXPECT_FALSE(DecodeDnsName(message.bytes, offset));
}

TEST(DnsReplyTest, ReadsAliasesAndAddressesInAnswerOrder)
{
    Message reply;
    reply.Header(0x8180, 1, 4).Question({"www", "example", "com"});
    // An alias record of 7 bytes: the 5-byte "edge" label and a 2-byte pointer.
    reply.Pointer(12).RecordHead(5, 7);
    const std::size_t alias = reply.Size();
    // Offset 16 is the "example" label of the question (12 + 1 + 3), so the alias reads
    // edge.example.com.
    reply.Label("edge").Pointer(16);
    reply.Pointer(alias).RecordHead(28, 16);
    // A 16-byte type 28 record, skipped without adding to the address text.
    reply.bytes.insert(reply.bytes.end(), 16, 0xAB);
    reply.Pointer(alias).RecordHead(1, 4).Address(10, 0, 0, 1);
    reply.Pointer(alias).RecordHead(1, 4).Address(192, 168, 7, 200);

    const auto answer = ParseDnsReply(reply.bytes);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->aliases, std::vector<std::string>{"edge.example.com"});
    // IPv4 addresses are joined with ";" in record order.
    EXPECT_EQ(answer->AddressText(), "10.0.0.1;192.168.7.200");
}

TEST(DnsReplyTest, RejectsMalformedReplies)
{
    struct Case {
        const char* what;
        Bytes reply;
    };
    Message compressedQuestion;
    compressedQuestion.Header(0x8180, 2, 1).Question({"a", "b"});
    // The second question's name is a pointer, which the parser refuses in a question.
    compressedQuestion.Pointer(12).U16(1).U16(1);
    compressedQuestion.Pointer(12).RecordHead(1, 4).Address(1, 2, 3, 4);

    Message shortAddress;
    // An A record must have exactly 4 data bytes.
    shortAddress.Header(0x8180, 1, 1).Question({"a", "b"}).Pointer(12).RecordHead(1, 2).U16(0x0102);

    Message dataPastTheEnd;
    // The length of 8 runs 4 bytes past the end of the message.
    dataPastTheEnd.Header(0x8180, 1, 1).Question({"a", "b"}).Pointer(12).RecordHead(1, 8).Address(1, 2, 3, 4);

    Message missingRecord;
    // The header announces 2 answers; only one follows.
    missingRecord.Header(0x8180, 1, 2).Question({"a", "b"}).Pointer(12).RecordHead(1, 4).Address(1, 2, 3, 4);

    Message aliasLoop;
    aliasLoop.Header(0x8180, 1, 1).Question({"a", "b"}).Pointer(12).RecordHead(5, 2);
    // The alias data is one pointer aimed at its own offset.
    aliasLoop.Pointer(aliasLoop.Size());

    Message aliasOutsideItsData;
    // The alias name needs 5 bytes but its data length is 2.
    aliasOutsideItsData.Header(0x8180, 1, 1).Question({"a", "b"}).Pointer(12).RecordHead(5, 2).Label("abc").U8(0);

    const Case cases[] = {
        {"compressed question name", compressedQuestion.bytes},
        {"address of 2 bytes", shortAddress.bytes},
        {"data past the end", dataPastTheEnd.bytes},
        {"fewer records than announced", missingRecord.bytes},
        {"alias pointing at itself", aliasLoop.bytes},
        {"alias running past its data", aliasOutsideItsData.bytes},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        EXPECT_FALSE(ParseDnsReply(testCase.reply));
    }
}

}  // namespace
