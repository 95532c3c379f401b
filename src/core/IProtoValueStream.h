#pragma once

#include <cstdint>
#include <string>

#include "core/IBufferStream.h"

class ProtoValue;

// Reads what OProtoValueStream writes, tolerating a record cut short: missing array elements
// read as null, an object keeps the entries read before the end, a missing text length reads
// as the empty text. Anything else malformed fails the read. Made on the stack by whoever
// decodes a record, over bytes it owns (or a copy), and used by that thread only.
class IProtoValueStream : public IBufferStream {
public:
    // Nesting deeper than this is taken as malformed rather than risking the stack.
    static constexpr int kMaxDepth = 1000;
    // Null elements supplied for a truncated record, summed over one ReadValue, at most.
    static constexpr std::uint32_t kMaxMissingElements = 65536;

    using IBufferStream::IBufferStream;

    // Returns the bytes consumed (> 0), 0 when the data ended before the tag, -1 when malformed.
    std::int64_t ReadValue(ProtoValue& value);

private:
    struct ReadLimits;

    std::int64_t ReadNested(ProtoValue& value, int depth, ReadLimits& limits);
    std::int64_t ReadArray(ProtoValue& value, int depth, ReadLimits& limits);
    std::int64_t ReadObject(ProtoValue& value, int depth, ReadLimits& limits);
    std::int64_t ReadContainerCount(ProtoValue& value, std::int32_t kind, std::uint32_t& count);
    std::int64_t ReadVarint(std::uint64_t& value);
    std::int64_t ReadCount(std::uint32_t& count);
    void ReadUtf16(std::uint32_t byteCount, std::wstring& text);
};
