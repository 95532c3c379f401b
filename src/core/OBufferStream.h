#pragma once

#include <cstdint>
#include <memory>

#include "core/BaseStream.h"

// Collects written bytes in memory. The buffer starts at 65535 bytes and only doubles, always
// keeping 10 bytes spare after the data so that a varint fits without a second check.
class OBufferStream : public OBaseStream {
public:
    static constexpr std::uint32_t kInitialCapacity = 65535;
    static constexpr std::uint32_t kCapacityAfterClose = 524288;

    OBufferStream();

    // Bounds what the stream takes: a write that would pass `maxLength` bytes fails and marks
    // the stream as overflowed, so a peer cannot make it grow without end.
    explicit OBufferStream(std::uint32_t maxLength);

    // Appends; fails when the data would outgrow a 32-bit length or the stream's bound.
    std::int32_t Write(const void* data, std::uint32_t count) override;
    // Frees the buffer; later writes start again from a buffer of 524288 bytes.
    void Close() override;
    void Finish() override;

    const std::uint8_t* Data() const { return buffer_.get(); }
    std::uint32_t Length() const { return length_; }
    std::uint32_t Capacity() const { return capacity_; }
    // A write was refused for passing the bound.
    bool Overflowed() const { return overflowed_; }

private:
    bool Reserve(std::uint64_t count);

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t capacity_;
    std::uint32_t length_ = 0;
    std::uint64_t maxLength_;
    bool overflowed_ = false;
};
