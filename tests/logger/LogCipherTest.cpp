/*
 * Tests the log record format on its own: the exact bytes of one small record, that enciphering
 * the 8-byte blocks of a buffer is undone by deciphering them, and how ReadLogRecords reports a
 * file cut off inside a record or carrying an odd length.
 */
#include <gtest/gtest.h>

#include <string>

#include "logger/LogCipher.h"
#include "platform/TextConversion.h"

namespace {

TEST(LogCipherTest, RecordOfFiveCodeUnitsHasOneEncipheredBlockAndAPlainTail)
{
    // Worked out by hand from the cipher's definition: length 10, one TEA block, "e" plain.
    const unsigned char expected[] = {0x0a, 0x00, 0x00, 0x00, 0xd1, 0x83, 0x3c, 0x57,
                                      0x81, 0x7f, 0x66, 0xbe, 0x65, 0x00};
    // Comparing as std::string keeps the embedded zero bytes; the 14 bytes are a 4-byte length and
    // 10 text bytes.
    EXPECT_EQ(MakeLogRecord(L"abcde"), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(LogCipherTest, DecipheringUndoesEnciphering)
{
    // The text is long enough for several 8-byte blocks plus a tail.
    std::string bytes = platform::WideToUtf16Le(L"日志记录 with some length, 24 bytes and more");
    const std::string plain = bytes;
    EncipherLogBlocks(bytes);
    // The first block must actually change, so the round trip cannot pass through a no-op.
    EXPECT_NE(bytes.substr(0, 8), plain.substr(0, 8));
    DecipherLogBlocks(bytes);
    EXPECT_EQ(bytes, plain);
}

TEST(LogCipherTest, ReadingStopsAtACutOffRecord)
{
    const std::string file = MakeLogRecord(L"first\r\n") + MakeLogRecord(L"second");
    const LogFileContent whole = ReadLogRecords(file);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.lines, (std::vector<std::wstring>{L"first\r\n", L"second"}));

    // Cutting 1 byte loses the end of "second". Its record is 4 + 12 = 16 bytes, so cutting 14
    // leaves only its length and 2 text bytes. Either way, the whole first record is still
    // returned.
    for (const std::size_t cut : {file.size() - 1, file.size() - 14}) {
        const LogFileContent partial = ReadLogRecords(std::string_view(file).substr(0, cut));
        EXPECT_FALSE(partial.complete) << cut;
        EXPECT_EQ(partial.lines, std::vector<std::wstring>{L"first\r\n"}) << cut;
    }
    // A length of 3 is not a whole number of UTF-16 units; the file is marked incomplete even
    // though 3 bytes do follow.
    const std::string oddLength("\x03\x00\x00\x00xyz", 7);
    EXPECT_FALSE(ReadLogRecords(oddLength).complete);
}

}  // namespace
