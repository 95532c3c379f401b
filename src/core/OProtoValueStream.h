#pragma once

#include <cstdint>
#include <string>

#include "core/OBufferStream.h"

class ProtoValue;

// Writes ProtoValue trees in the compact tagged encoding of the task meta file: a tag byte, then
// the payload, with counts and integers as base-128 varints and text as UTF-16LE.
class OProtoValueStream : public OBufferStream {
public:
    // Returns the number of bytes written, or -1 if a write failed.
    std::int64_t WriteValue(const ProtoValue& value);

private:
    std::int64_t WriteVarint(std::uint64_t value);
    std::int64_t WriteByte(std::uint8_t byte);
    std::int64_t WriteUtf16(const std::wstring& text);
    std::int64_t WriteBytes(const void* data, std::uint64_t count);
};
