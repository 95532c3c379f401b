#pragma once

#include <cstdint>
#include <memory>

#include "core/BaseStream.h"

// Reads bytes held in memory, either the caller's (kept alive by the caller) or a private copy.
class IBufferStream : public IBaseStream {
public:
    IBufferStream(const void* data, std::uint32_t length, bool copy);

    std::int32_t Read(void* buffer, std::uint32_t count) override;
    std::uint64_t GetLength() override;
    // Drops the data; later reads see an empty stream.
    void Close() override;

protected:
    const std::uint8_t* Cursor() const { return data_ + position_; }
    std::uint32_t Remaining() const { return length_ - position_; }
    void Advance(std::uint32_t count) { position_ += count; }

private:
    std::unique_ptr<std::uint8_t[]> ownedData_;
    const std::uint8_t* data_;
    std::uint32_t length_;
    std::uint32_t position_ = 0;
};
