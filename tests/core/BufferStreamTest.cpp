/*
 * Checks the two byte buffers: IBufferStream reads from a given block, either borrowing or copying
 * it, and OBufferStream collects writes in a buffer that grows by doubling.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/IBufferStream.h"
#include "core/OBufferStream.h"

namespace {

TEST(IBufferStreamTest, ReadsWholeCountsOnly)
{
    const std::string data = "abcdef";
    // With the last argument false, the stream reads the caller's string in place, so data must
    // outlive it.
    IBufferStream stream(data.data(), static_cast<std::uint32_t>(data.size()), false);
    EXPECT_EQ(stream.GetLength(), 6u);
    std::array<char, 8> buffer{};
    EXPECT_EQ(stream.Read(buffer.data(), 4), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "abcd");
    // Only 2 bytes remain, so a request for 3 returns -1 and consumes nothing, and the following
    // read of 2 still gets them. At the end a read returns 0, as does a zero-byte read.
    EXPECT_EQ(stream.Read(buffer.data(), 3), -1);
    EXPECT_EQ(stream.Read(buffer.data(), 2), 2);
    EXPECT_EQ(stream.Read(buffer.data(), 5), 0);
    EXPECT_EQ(stream.Read(buffer.data(), 0), 0);
}

TEST(IBufferStreamTest, CopyOutlivesTheCallersBytesAndCloseEmpties)
{
    auto data = std::make_unique<std::string>("payload");
    // With true the stream keeps its own copy, so freeing the source string right after does not
    // affect the read.
    IBufferStream stream(data->data(), static_cast<std::uint32_t>(data->size()), true);
    data.reset();
    std::array<char, 7> buffer{};
    EXPECT_EQ(stream.Read(buffer.data(), 7), 7);
    EXPECT_EQ(std::string(buffer.data(), 7), "payload");

    IBufferStream closed("xyz", 3, true);
    closed.Close();
    EXPECT_EQ(closed.GetLength(), 0u);
    EXPECT_EQ(closed.Read(buffer.data(), 1), 0);
}

TEST(OBufferStreamTest, GrowsByDoublingWithoutLosingData)
{
    OBufferStream stream;
    // Capacity starts at 65535. A write that does not fit doubles it: 65535 → 131070 for 100000
    // bytes, then 262140 once 200000 are held.
    EXPECT_EQ(stream.Capacity(), 65535u);
    std::vector<std::uint8_t> data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    EXPECT_EQ(stream.Write(data.data(), 100000), 100000);
    EXPECT_EQ(stream.Capacity(), 131070u);
    EXPECT_EQ(stream.Write(data.data() + 100000, 100000), 100000);
    EXPECT_EQ(stream.Capacity(), 262140u);
    ASSERT_EQ(stream.Length(), 200000u);
    EXPECT_EQ(std::vector<std::uint8_t>(stream.Data(), stream.Data() + stream.Length()), data);
}

TEST(OBufferStreamTest, KeepsTenBytesSpare)
{
    OBufferStream stream;
    // 65525 plus the ten spare bytes is exactly 65535, so the first write fits and one more byte
    // forces the doubling.
    const std::vector<std::uint8_t> data(65525);
    EXPECT_EQ(stream.Write(data.data(), 65525), 65525);
    EXPECT_EQ(stream.Capacity(), 65535u);
    EXPECT_EQ(stream.Write(data.data(), 1), 1);
    EXPECT_EQ(stream.Capacity(), 131070u);
}

TEST(OBufferStreamTest, AcceptsWritesAgainAfterCloseOrFinish)
{
    for (const bool finish : {false, true}) {
        OBufferStream stream;
        stream.Write("abc", 3);
        // Close and Finish both leave length and capacity at 0. A later write allocates 524288
        // rather than the initial 65535, and the error fields stay 0.
        finish ? stream.Finish() : stream.Close();
        EXPECT_EQ(stream.Length(), 0u);
        EXPECT_EQ(stream.Capacity(), 0u);
        EXPECT_EQ(stream.Write("de", 2), 2);
        EXPECT_EQ(stream.Capacity(), 524288u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Data()), stream.Length()), "de");
        EXPECT_EQ(stream.LastError(), 0);
        EXPECT_EQ(stream.LastErrorKind(), 0);
    }
}

}  // namespace
