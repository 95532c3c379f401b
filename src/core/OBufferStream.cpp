/*
 * Holds written bytes in one heap buffer. Reserve copies the data into a larger buffer whenever
 * the next write plus the spare bytes would not fit. maxLength_ is checked before that, so a
 * refused write leaves the buffer untouched.
 */
#include "core/OBufferStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
constexpr std::uint64_t kSpareBytes = 10;
}  // namespace

OBufferStream::OBufferStream() : OBufferStream(std::numeric_limits<std::uint32_t>::max()) {}

OBufferStream::OBufferStream(std::uint32_t maxLength)
    : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kInitialCapacity)),
      capacity_(kInitialCapacity),
      maxLength_(maxLength)
{
}

std::int32_t OBufferStream::Write(const void* data, std::uint32_t count)
{
    // Summed in 64 bits so the length plus count cannot wrap; only this bound sets overflowed_,
    // not a failed Reserve.
    if (std::uint64_t{length_} + count > maxLength_) {
        overflowed_ = true;
        return -1;
    }
    if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) || !Reserve(count)) {
        return -1;
    }
    if (count > 0) {
        std::memcpy(buffer_.get() + length_, data, count);
        length_ += count;
    }
    return static_cast<std::int32_t>(count);
}

void OBufferStream::Close()
{
    buffer_.reset();
    capacity_ = 0;
    length_ = 0;
}

void OBufferStream::Finish()
{
    Close();
}

bool OBufferStream::Reserve(std::uint64_t count)
{
    const std::uint64_t needed = std::uint64_t{length_} + count + kSpareBytes;
    if (needed <= capacity_) {
        return true;
    }
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    if (needed > kLargest) {
        return false;
    }
    std::uint64_t capacity = capacity_;
    // Example: length 65530 and count 10 need 65550, so 65535 doubles once to 131070; after Close
    // the capacity is 0 and starts again from kCapacityAfterClose.
    while (capacity < needed) {
        capacity = capacity == 0 ? kCapacityAfterClose : capacity * 2;
    }
    // Doubling can pass the 32-bit limit even when `needed` fits, so the result is clamped.
    capacity = std::min(capacity, kLargest);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (length_ > 0) {
        std::memcpy(grown.get(), buffer_.get(), length_);
    }
    buffer_ = std::move(grown);
    capacity_ = static_cast<std::uint32_t>(capacity);
    return true;
}
