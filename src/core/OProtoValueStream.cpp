/*
 * Encodes a ProtoValue as a type tag byte followed by its payload, recursing for array elements
 * and object entries. Every part goes through WriteBytes, which turns any short Write into -1. Add
 * folds each part's count into a running total that becomes -1 and stays there at the first
 * failure, so the scalar cases can return total directly.
 */
#include "core/OProtoValueStream.h"

#include <array>
#include <bit>
#include <limits>

#include "core/ProtoValue.h"

namespace {

// Adds a part's byte count to a running total; -1 (failure) stays -1.
bool Add(std::int64_t& total, std::int64_t written)
{
    if (written < 0) {
        total = -1;
        return false;
    }
    total += written;
    return true;
}

}  // namespace

std::int64_t OProtoValueStream::WriteValue(const ProtoValue& value)
{
    std::int64_t total = 0;
    // The tag is the numeric Type value, so the encoding is tied to those enum values.
    if (!Add(total, WriteByte(static_cast<std::uint8_t>(value.type())))) {
        return -1;
    }
    switch (value.type()) {
    case ProtoValue::kNull:
        return total;
    case ProtoValue::kInteger:
        // A negative integer is written as its 64-bit two's complement, which takes ten bytes; -1
        // becomes nine 0xFF bytes and 0x01.
        Add(total, WriteVarint(static_cast<std::uint64_t>(value.integer())));
        return total;
    case ProtoValue::kReal: {
        const auto bits = std::bit_cast<std::uint64_t>(value.real());
        std::array<std::uint8_t, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Low byte first, so the output does not depend on the host's byte order.
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        Add(total, WriteBytes(bytes.data(), bytes.size()));
        return total;
    }
    case ProtoValue::kBytes:
        if (Add(total, WriteVarint(value.bytes().size()))) {
            Add(total, WriteBytes(value.bytes().data(), value.bytes().size()));
        }
        return total;
    case ProtoValue::kString:
        Add(total, WriteUtf16(value.string()));
        return total;
    case ProtoValue::kArray:
        if (!Add(total, WriteVarint(value.size()))) {
            return -1;
        }
        for (const ProtoValue& element : value.elements()) {
            if (!Add(total, WriteValue(element))) {
                return -1;
            }
        }
        return total;
    case ProtoValue::kObject:
        if (!Add(total, WriteVarint(value.size()))) {
            return -1;
        }
        // entries() is ordered by Utf16Less, so objects with equal contents encode to the same
        // bytes.
        for (const auto& [key, entry] : value.entries()) {
            if (!Add(total, WriteUtf16(key)) || !Add(total, WriteValue(entry))) {
                return -1;
            }
        }
        return total;
    }
    return -1;
}

std::int64_t OProtoValueStream::WriteVarint(std::uint64_t value)
{
    std::array<std::uint8_t, 10> scratch{};
    std::size_t length = 0;
    // Seven bits per byte, lowest group first, high bit set while more follow: 300 becomes 0xAC
    // 0x02, and 0 still writes one byte.
    do {
        std::uint8_t group = value & 0x7F;
        value >>= 7;
        if (value != 0) {
            group |= 0x80;
        }
        scratch[length++] = group;
    } while (value != 0);
    return WriteBytes(scratch.data(), length);
}

std::int64_t OProtoValueStream::WriteByte(std::uint8_t byte)
{
    return WriteBytes(&byte, 1);
}

std::int64_t OProtoValueStream::WriteUtf16(const std::wstring& text)
{
    const std::u16string units = WideToUtf16(text);
    std::string bytes;
    // The length written before the text is its byte count, twice the number of UTF-16 units.
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    std::int64_t total = 0;
    if (Add(total, WriteVarint(bytes.size()))) {
        Add(total, WriteBytes(bytes.data(), bytes.size()));
    }
    return total;
}

std::int64_t OProtoValueStream::WriteBytes(const void* data, std::uint64_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        return -1;
    }
    const std::int32_t written = Write(data, static_cast<std::uint32_t>(count));
    // Write may take less than asked; anything short of the full count is a failure.
    return written == static_cast<std::int64_t>(count) ? written : -1;
}
