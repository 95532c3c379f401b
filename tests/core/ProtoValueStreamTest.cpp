/*
 * Checks the ProtoValue binary format through SerializeProtoValue, ParseProtoValue and the stream
 * classes under them. Each value starts with a type byte followed by its payload. Integers and
 * counts are base-128 varints, strings are UTF-16 little-endian with a byte count, and object keys
 * are written in sorted order. Parsing tolerates containers cut short, filling or dropping what is
 * missing, but fails on unknown types, cut scalars and oversized counts or nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/IProtoValueStream.h"
#include "core/OProtoValueStream.h"
#include "core/ProtoValue.h"
#include "core/ProtoValueSerializer.h"

namespace {

// Builds a byte string from small ints, so bytes above 0x7F can be written as plain numbers.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string Serialized(const ProtoValue& value)
{
    std::string bytes;
    EXPECT_TRUE(SerializeProtoValue(value, bytes));
    return bytes;
}

TEST(ProtoValueStreamTest, EncodesTheDocumentedBytes)
{
    ProtoValue object;
    object[L"id"] = ProtoValue(5);
    ProtoValue text(L"\U0001F600");
    ProtoValue tagged;
    tagged[L"tags"].append(ProtoValue(L"a"));
    tagged[L"id"] = ProtoValue(5);

    // A worked varint: 300 is binary 100101100. Its low seven bits go first with the high bit set,
    // 0x2C | 0x80 = 0xAC, then 300 >> 7 = 2. -1 takes ten bytes, so negatives are not
    // zigzag-encoded. The emoji is one surrogate pair, so its byte count is 4.
    const struct {
        ProtoValue value;
        std::string bytes;
    } cases[] = {
        {object, Bytes({0x06, 0x01, 0x04, 0x69, 0x00, 0x64, 0x00, 0x01, 0x05})},
        {tagged, Bytes({0x06, 0x02, 0x04, 0x69, 0x00, 0x64, 0x00, 0x01, 0x05, 0x08, 0x74, 0x00, 0x61, 0x00, 0x67,
                        0x00, 0x73, 0x00, 0x05, 0x01, 0x04, 0x02, 0x61, 0x00})},
        {ProtoValue(), Bytes({0x00})},
        {ProtoValue(0), Bytes({0x01, 0x00})},
        {ProtoValue(127), Bytes({0x01, 0x7F})},
        {ProtoValue(128), Bytes({0x01, 0x80, 0x01})},
        {ProtoValue(300), Bytes({0x01, 0xAC, 0x02})},
        {ProtoValue(-1), Bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {ProtoValue(1.0), Bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})},
        {ProtoValue("\x00\xFF", 2), Bytes({0x03, 0x02, 0x00, 0xFF})},
        {text, Bytes({0x04, 0x04, 0x3D, 0xD8, 0x00, 0xDE})},
        {ProtoValue(ProtoValue::kArray), Bytes({0x05, 0x00})},
        {ProtoValue(ProtoValue::kObject), Bytes({0x06, 0x00})},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(Serialized(item.value), item.bytes);
    }
}

TEST(ProtoValueStreamTest, NestedTreeSurvivesARoundTrip)
{
    ProtoValue record;
    // 5368709120 does not fit in 32 bits, so the round trip also covers a 64-bit integer.
    record[L"size"] = ProtoValue(std::int64_t{5368709120});
    record[L"hash"] = ProtoValue(L"0123456789abcdef");
    record[L"ratio"] = ProtoValue(-0.25);
    record[L"raw"] = ProtoValue("\x00\x01\x02", 3);
    ProtoValue& gaps = record[L"gaps"];
    for (int i = 0; i < 3; ++i) {
        ProtoValue& gap = gaps.append(ProtoValue());
        gap[L"start"] = ProtoValue(i * 1048576);
        gap[L"end"] = ProtoValue(i * 1048576 + 1000);
    }
    record[L"log"][L"tl"].append(ProtoValue(L"[2017-03-09 14:05:31] [任务状态] 开始下载:http://dl.localhost/tvinstaller.exe"));
    record[L"log"][L"ws"][L"127.0.0.2"] = ProtoValue(1000);
    record[L"n"] = ProtoValue();

    ProtoValue back;
    ASSERT_TRUE(ParseProtoValue(back, Serialized(record)));
    EXPECT_EQ(back, record);

    OProtoValueStream writer;
    // WriteValue returns the byte count written and ReadValue the count consumed, and both must
    // equal the whole buffer.
    const std::int64_t written = writer.WriteValue(record);
    EXPECT_EQ(written, static_cast<std::int64_t>(writer.Length()));
    IProtoValueStream reader(writer.Data(), writer.Length(), false);
    ProtoValue again;
    EXPECT_EQ(reader.ReadValue(again), static_cast<std::int64_t>(writer.Length()));
}

TEST(ProtoValueStreamTest, ObjectBytesDoNotDependOnInsertionOrder)
{
    ProtoValue first;
    first[L"a"] = ProtoValue(1);
    first[L"b"] = ProtoValue(2);
    ProtoValue second;
    second[L"b"] = ProtoValue(2);
    second[L"a"] = ProtoValue(1);
    EXPECT_EQ(Serialized(first), Serialized(second));
    // Keys come out sorted, 'a' before 'b', whatever order they were inserted in.
    EXPECT_EQ(Serialized(first), Bytes({0x06, 0x02, 0x02, 'a', 0x00, 0x01, 0x01, 0x02, 'b', 0x00, 0x01, 0x02}));
}

TEST(ProtoValueStreamTest, EmptyContainersAndEmptyInput)
{
    ProtoValue value;
    // Empty input is an error, but an empty array or object is not: the array reads back as null,
    // and the empty object leaves the existing 7 untouched.
    EXPECT_FALSE(ParseProtoValue(value, ""));
    EXPECT_TRUE(ParseProtoValue(value, Bytes({0x00})));
    EXPECT_EQ(value.type(), ProtoValue::kNull);
    EXPECT_TRUE(ParseProtoValue(value, Bytes({0x05, 0x00})));
    EXPECT_EQ(value.type(), ProtoValue::kNull);

    ProtoValue kept(7);
    EXPECT_TRUE(ParseProtoValue(kept, Bytes({0x06, 0x00})));
    EXPECT_EQ(kept, ProtoValue(7));
}

TEST(ProtoValueStreamTest, TruncatedRecordsKeepWhatWasRead)
{
    ProtoValue array;
    // A count of 3 with one element present still succeeds, and the missing two are null.
    ASSERT_TRUE(ParseProtoValue(array, Bytes({0x05, 0x03, 0x01, 0x07})));
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array.elements()[0], ProtoValue(7));
    EXPECT_EQ(array.elements()[1].type(), ProtoValue::kNull);
    EXPECT_EQ(array.elements()[2].type(), ProtoValue::kNull);

    // Second entry's key is there but its value is not: the entry is dropped.
    ProtoValue object;
    const std::string cutObject = Bytes({0x06, 0x03, 0x02, 'a', 0x00, 0x01, 0x01, 0x02, 'b', 0x00});
    IProtoValueStream objectReader(cutObject.data(), static_cast<std::uint32_t>(cutObject.size()), false);
    // ReadValue still reports every byte as consumed even though only entry 'a' is kept.
    EXPECT_EQ(objectReader.ReadValue(object), static_cast<std::int64_t>(cutObject.size()));
    EXPECT_EQ(object.size(), 1u);
    EXPECT_EQ(object.get(L"a").integer(), 1);

    ProtoValue entriesEnd;
    // Here the value of 'a' is a null that is actually present, so the entry is kept; only the
    // count of 2 runs short.
    ASSERT_TRUE(ParseProtoValue(entriesEnd, Bytes({0x06, 0x02, 0x02, 'a', 0x00, 0x00})));
    EXPECT_TRUE(entriesEnd.has(L"a"));

    ProtoValue text;
    // A string tag with no length yields an empty string rather than a failure.
    ASSERT_TRUE(ParseProtoValue(text, Bytes({0x04})));
    EXPECT_EQ(text.type(), ProtoValue::kString);
    EXPECT_EQ(text.string(), L"");

    ProtoValue nested;
    // The inner array is cut after one of its two elements, and the outer array's second element
    // is missing; both gaps are filled.
    ASSERT_TRUE(ParseProtoValue(nested, Bytes({0x05, 0x02, 0x05, 0x02, 0x01, 0x01})));
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested.elements()[0].size(), 2u);
    EXPECT_EQ(nested.elements()[1].type(), ProtoValue::kNull);
}

TEST(ProtoValueStreamTest, MalformedDataFails)
{
    // Unlike cut containers, these fail: an unknown type byte, and an integer, double, raw or
    // string whose bytes run out or whose varint never ends or runs too long. A container without
    // its count, a bad element or value tag, and a key longer than the data also fail. The last is
    // an array count of 0x10 << 28 = 2^32, past 32 bits.
    const std::string cases[] = {
        Bytes({0x07}),
        Bytes({0x01}),
        Bytes({0x01, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
        Bytes({0x01, 0x80}),
        Bytes({0x02, 0x00, 0x00, 0x00}),
        Bytes({0x02}),
        Bytes({0x03, 0x05, 'a', 'b'}),
        Bytes({0x04, 0x80}),
        Bytes({0x05}),
        Bytes({0x05, 0x02, 0x07}),
        Bytes({0x06}),
        Bytes({0x06, 0x01, 0x04, 'a', 0x00}),
        Bytes({0x06, 0x01, 0x02, 'a', 0x00, 0x09}),
        Bytes({0x06, 0x01, 0x02, 'a', 0x00, 0x01}),
        Bytes({0x05, 0x80, 0x80, 0x80, 0x80, 0x10}),
    };
    for (const std::string& bytes : cases) {
        ProtoValue value;
        EXPECT_FALSE(ParseProtoValue(value, bytes)) << ::testing::PrintToString(bytes);
    }
}

TEST(ProtoValueStreamTest, HostileCountsAndNestingAreBounded)
{
    ProtoValue hugeArray;
    // This count is 0xFFFFFFFF and is refused rather than filled.
    EXPECT_FALSE(ParseProtoValue(hugeArray, Bytes({0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})));

    std::string deep;
    // kMaxDepth + 1 nested single-element arrays, ending in a null, exceed the nesting limit.
    for (int i = 0; i < IProtoValueStream::kMaxDepth + 1; ++i) {
        deep += Bytes({0x05, 0x01});
    }
    deep += Bytes({0x00});
    ProtoValue tooDeep;
    EXPECT_FALSE(ParseProtoValue(tooDeep, deep));

    ProtoValue manyMissing;
    // 0x80 0x80 0x04 is 4 << 14 = 65536 missing elements; the result is capped at
    // kMaxMissingElements instead of failing.
    EXPECT_TRUE(ParseProtoValue(manyMissing, Bytes({0x05, 0x80, 0x80, 0x04})));
    EXPECT_EQ(manyMissing.size(), IProtoValueStream::kMaxMissingElements);
}

TEST(ProtoValueStreamTest, ReadingIntoAValueOfAnotherKindReplacesIt)
{
    ProtoValue value(L"old");
    // The target's existing string is discarded, and the parsed array takes its place rather than
    // merging with it.
    ASSERT_TRUE(ParseProtoValue(value, Bytes({0x05, 0x01, 0x01, 0x02})));
    ASSERT_EQ(value.type(), ProtoValue::kArray);
    EXPECT_EQ(value.elements()[0], ProtoValue(2));
}

}  // namespace
