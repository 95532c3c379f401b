/*
 * Decodes one tagged value, recursing through ReadNested for array elements and object entries.
 * Every step returns the bytes consumed, 0 when the data ended where a value should start, or -1.
 * Containers take that 0 as a record cut short, while ReadLimits, made fresh by each ReadValue and
 * passed down by reference, caps how many missing array elements the whole tree may fill in. Text
 * and byte payloads are taken straight from the buffer with Cursor and Advance once their length
 * is checked against Remaining.
 */
#include "core/IProtoValueStream.h"

#include <array>
#include <bit>
#include <limits>
#include <string>

#include "core/ProtoValue.h"

namespace {
constexpr int kMaxVarintBytes = 10;
constexpr std::int64_t kMalformed = -1;
}  // namespace

struct IProtoValueStream::ReadLimits {
    std::uint32_t missingElementsLeft = kMaxMissingElements;
};

std::int64_t IProtoValueStream::ReadValue(ProtoValue& value)
{
    ReadLimits limits;
    return ReadNested(value, 0, limits);
}

std::int64_t IProtoValueStream::ReadNested(ProtoValue& value, int depth, ReadLimits& limits)
{
    std::uint8_t tag = 0;
    const std::int32_t tagRead = Read(&tag, 1);
    if (tagRead <= 0) {
        return tagRead;
    }
    // The depth check follows the tag read so that data ending at any depth still reads as 0
    // rather than malformed.
    if (depth >= kMaxDepth) {
        return kMalformed;
    }
    std::int64_t total = 1;
    switch (tag) {
    case ProtoValue::kNull:
        value.reset();
        return total;
    case ProtoValue::kInteger: {
        std::uint64_t bits = 0;
        const std::int64_t taken = ReadVarint(bits);
        // An integer tag with no varint after it is malformed, unlike a missing text length.
        if (taken <= 0) {
            return kMalformed;
        }
        value = ProtoValue(static_cast<std::int64_t>(bits));
        return total + taken;
    }
    case ProtoValue::kReal: {
        std::array<std::uint8_t, 8> bytes{};
        // The eight bytes are little-endian whatever the host order; a short remainder makes Read
        // return -1.
        if (Read(bytes.data(), bytes.size()) <= 0) {
            return kMalformed;
        }
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bits |= std::uint64_t{bytes[i]} << (8 * i);
        }
        value = ProtoValue(std::bit_cast<double>(bits));
        return total + 8;
    }
    case ProtoValue::kBytes:
    case ProtoValue::kString: {
        std::uint32_t byteCount = 0;
        const std::int64_t taken = ReadCount(byteCount);
        // taken == 0 means the data ended where the length belonged; byteCount stays 0 and the
        // value becomes empty text or bytes.
        if (taken < 0 || (taken > 0 && byteCount > Remaining())) {
            return kMalformed;
        }
        total += taken;
        if (tag == ProtoValue::kBytes) {
            value = ProtoValue(Cursor(), byteCount);
            Advance(byteCount);
        } else {
            std::wstring text;
            ReadUtf16(byteCount, text);
            value = ProtoValue(std::move(text));
        }
        return total + byteCount;
    }
    case ProtoValue::kArray: {
        const std::int64_t taken = ReadArray(value, depth, limits);
        return taken < 0 ? kMalformed : total + taken;
    }
    case ProtoValue::kObject: {
        const std::int64_t taken = ReadObject(value, depth, limits);
        return taken < 0 ? kMalformed : total + taken;
    }
    default:
        return kMalformed;
    }
}

std::int64_t IProtoValueStream::ReadArray(ProtoValue& value, int depth, ReadLimits& limits)
{
    std::uint32_t count = 0;
    std::int64_t total = ReadContainerCount(value, ProtoValue::kArray, count);
    if (total < 0) {
        return kMalformed;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        ProtoValue element;
        const std::int64_t taken = ReadNested(element, depth + 1, limits);
        if (taken < 0) {
            return kMalformed;
        }
        // A 0 means the data ended before this element; it is appended as null and uses one unit
        // of the shared allowance. Example: a count of 5 with two elements present appends three
        // nulls and lowers missingElementsLeft by 3.
        if (taken == 0) {
            if (limits.missingElementsLeft == 0) {
                return kMalformed;
            }
            --limits.missingElementsLeft;
        }
        // On a value that is already an array the new elements follow the ones it had.
        value.append(std::move(element));
        total += taken;
    }
    return total;
}

std::int64_t IProtoValueStream::ReadObject(ProtoValue& value, int depth, ReadLimits& limits)
{
    std::uint32_t count = 0;
    std::int64_t total = ReadContainerCount(value, ProtoValue::kObject, count);
    if (total < 0) {
        return kMalformed;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t keyBytes = 0;
        const std::int64_t keyCountTaken = ReadCount(keyBytes);
        // Data ending where a key length belongs ends the object, keeping the entries read so far.
        if (keyCountTaken == 0) {
            break;
        }
        if (keyCountTaken < 0 || keyBytes > Remaining()) {
            return kMalformed;
        }
        std::wstring key;
        ReadUtf16(keyBytes, key);
        ProtoValue entry;
        const std::int64_t entryTaken = ReadNested(entry, depth + 1, limits);
        if (entryTaken < 0) {
            return kMalformed;
        }
        total += keyCountTaken + keyBytes + entryTaken;
        // A key whose value is missing is dropped, though its bytes stay in the total.
        if (entryTaken == 0) {
            break;
        }
        // A repeated key replaces the earlier entry.
        value[key] = std::move(entry);
    }
    return total;
}

// Reads a container's count; a value of another kind is dropped once elements follow.
std::int64_t IProtoValueStream::ReadContainerCount(ProtoValue& value, std::int32_t kind, std::uint32_t& count)
{
    const std::int64_t taken = ReadCount(count);
    if (taken <= 0) {
        return kMalformed;
    }
    // Resetting lets append and operator[] work on a value that held another kind; with a count of
    // 0 the value is left as it was.
    if (count > 0 && value.type() != ProtoValue::kNull && value.type() != kind) {
        value.reset();
    }
    return taken;
}

std::int64_t IProtoValueStream::ReadVarint(std::uint64_t& value)
{
    if (Remaining() == 0) {
        return 0;
    }
    const std::uint8_t* bytes = Cursor();
    std::uint64_t result = 0;
    // Example: bytes 0xAC 0x02 give 0x2C | (0x02 << 7) = 300 and consume 2. Data ending
    // mid-varint, or ten bytes that all have the high bit set, is malformed; the tenth byte adds
    // only its lowest bit to the 64-bit result.
    for (int i = 0; i < kMaxVarintBytes && static_cast<std::uint32_t>(i) < Remaining(); ++i) {
        result |= std::uint64_t{bytes[i] & 0x7Fu} << (7 * i);
        if ((bytes[i] & 0x80) == 0) {
            value = result;
            Advance(static_cast<std::uint32_t>(i + 1));
            return i + 1;
        }
    }
    return kMalformed;
}

// A count beyond 32 bits cannot have been written and marks the data as malformed.
std::int64_t IProtoValueStream::ReadCount(std::uint32_t& count)
{
    std::uint64_t value = 0;
    const std::int64_t taken = ReadVarint(value);
    if (taken <= 0) {
        // 0 (data ended) passes through so callers can tell a missing count from a malformed one.
        return taken;
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return kMalformed;
    }
    count = static_cast<std::uint32_t>(value);
    return taken;
}

// Takes `byteCount` bytes (known to be there) as UTF-16LE; an odd last byte is skipped.
void IProtoValueStream::ReadUtf16(std::uint32_t byteCount, std::wstring& text)
{
    const std::uint8_t* bytes = Cursor();
    // Example: byteCount 5 gives two units, and Advance(5) then skips the fifth byte.
    std::u16string units(byteCount / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    text = Utf16ToWide(units.data(), units.size());
    Advance(byteCount);
}
