/*
 * Serves reads from a byte range, either the caller's or a private copy in ownedData_, through a
 * position that only moves forward.
 */
#include "core/IBufferStream.h"

#include <cstring>

IBufferStream::IBufferStream(const void* data, std::uint32_t length, bool copy)
    : data_(static_cast<const std::uint8_t*>(data)), length_(data == nullptr ? 0 : length)
{
    // A null pointer has already forced the length to 0, so nothing is copied.
    if (copy && length_ > 0) {
        ownedData_ = std::make_unique_for_overwrite<std::uint8_t[]>(length_);
        std::memcpy(ownedData_.get(), data, length_);
        data_ = ownedData_.get();
    }
}

std::int32_t IBufferStream::Read(void* buffer, std::uint32_t count)
{
    if (position_ == length_) {
        return 0;
    }
    // A read asking for more than remains fails whole with -1 rather than returning a partial
    // count.
    if (count > Remaining() || count > INT32_MAX) {
        return -1;
    }
    if (count > 0) {
        std::memcpy(buffer, Cursor(), count);
    }
    position_ += count;
    return static_cast<std::int32_t>(count);
}

std::uint64_t IBufferStream::GetLength()
{
    return length_;
}

void IBufferStream::Close()
{
    ownedData_.reset();
    data_ = nullptr;
    length_ = 0;
    position_ = 0;
}
