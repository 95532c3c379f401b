/*
 * Turns log lines into length-prefixed records and back. MakeLogRecord converts a line to
 * UTF-16LE, enciphers its whole 8-byte blocks in place and puts the byte count in front.
 * ReadLogRecords walks a file's bytes record by record and deciphers each one. Both directions go
 * through TransformBlocks, which differs only by the block function it is given, so a tail shorter
 * than a block stays as it was.
 */
#include "logger/LogCipher.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/TextConversion.h"

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 8;
constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kLengthSize = 4;
constexpr char kKeyText[] = "HqTapKey50392817";

std::uint32_t LoadLittleEndian(const char* bytes)
{
    const auto* unsignedBytes = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::uint32_t>(unsignedBytes[0]) | static_cast<std::uint32_t>(unsignedBytes[1]) << 8 |
           static_cast<std::uint32_t>(unsignedBytes[2]) << 16 | static_cast<std::uint32_t>(unsignedBytes[3]) << 24;
}

void StoreLittleEndian(std::uint32_t value, char* bytes)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

using Key = std::array<std::uint32_t, 4>;

// Built on first use from the 16 key bytes read as four little-endian words; the function-local
// static is initialised once even when first callers race.
const Key& LogKey()
{
    static const Key key{LoadLittleEndian(kKeyText), LoadLittleEndian(kKeyText + 4), LoadLittleEndian(kKeyText + 8),
                         LoadLittleEndian(kKeyText + 12)};
    return key;
}

void EncipherBlock(std::uint32_t& y, std::uint32_t& z, const Key& k)
{
    std::uint32_t sum = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        sum += kDelta;
        y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    }
}

void DecipherBlock(std::uint32_t& y, std::uint32_t& z, const Key& k)
{
    // Starts from the sum the last enciphering cycle reached, 8 × kDelta modulo 2^32, and undoes
    // the cycles in reverse: z before y, then steps the sum back.
    std::uint32_t sum = kDelta * kCycles;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        z -= ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
        y -= ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
        sum -= kDelta;
    }
}

template <typename BlockCipher>
void TransformBlocks(std::string& bytes, BlockCipher cipher)
{
    const Key& key = LogKey();
    // Stops at the last whole block: for a 14-byte text only the block at offset 0 is transformed,
    // and bytes 8 to 13 stay plain.
    for (std::size_t offset = 0; offset + kBlockSize <= bytes.size(); offset += kBlockSize) {
        char* block = bytes.data() + offset;
        std::uint32_t y = LoadLittleEndian(block);
        std::uint32_t z = LoadLittleEndian(block + 4);
        cipher(y, z, key);
        StoreLittleEndian(y, block);
        StoreLittleEndian(z, block + 4);
    }
}

}  // namespace

void EncipherLogBlocks(std::string& bytes)
{
    TransformBlocks(bytes, EncipherBlock);
}

void DecipherLogBlocks(std::string& bytes)
{
    TransformBlocks(bytes, DecipherBlock);
}

std::string MakeLogRecord(std::wstring_view line)
{
    std::string text = platform::WideToUtf16Le(line);
    EncipherLogBlocks(text);
    std::string record(kLengthSize, '\0');
    // The length counts the bytes of the UTF-16LE text, so it is even; ReadLogRecords rejects an
    // odd length as corrupt.
    StoreLittleEndian(static_cast<std::uint32_t>(text.size()), record.data());
    return record + text;
}

LogFileContent ReadLogRecords(std::string_view fileBytes)
{
    LogFileContent content;
    std::size_t offset = 0;
    while (offset < fileBytes.size()) {
        // Fewer than 4 bytes left cannot hold a length; the records read so far are kept.
        if (fileBytes.size() - offset < kLengthSize) {
            content.complete = false;
            break;
        }
        const std::uint32_t length = LoadLittleEndian(fileBytes.data() + offset);
        offset += kLengthSize;
        // Compared as a remainder rather than as offset + length, so a huge stored length cannot
        // overflow the sum.
        if (length % 2 != 0 || fileBytes.size() - offset < length) {
            content.complete = false;
            break;
        }
        std::string text(fileBytes.substr(offset, length));
        DecipherLogBlocks(text);
        content.lines.push_back(platform::Utf16LeToWide(text));
        offset += length;
    }
    return content;
}
