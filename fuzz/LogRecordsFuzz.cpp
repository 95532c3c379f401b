#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logger/LogCipher.h"
#include "platform/TextConversion.h"

namespace {

std::uint32_t RecordLength(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Each record read whose text was well-formed UTF-16 is made again to the very same bytes.
void CheckRecordsRemade(std::string_view bytes, const LogFileContent& content)
{
    for (const std::wstring& line : content.lines) {
        const std::uint32_t length = RecordLength(bytes);
        std::string text(bytes.substr(4, length));
        DecipherLogBlocks(text);
        const bool wellFormed = platform::WideToUtf16Le(platform::Utf16LeToWide(text)) == text;
        if (wellFormed && MakeLogRecord(line) != bytes.substr(0, 4 + length)) {
            std::abort();
        }
        bytes.remove_prefix(4 + length);
    }
}

}  // namespace

// Log files reach vnelog-dump from users' machines, cut short or damaged. Reading stays inside
// the bytes; the lines read, logged again, read back the same; and enciphering is undone by
// deciphering.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const LogFileContent content = ReadLogRecords(bytes);
    CheckRecordsRemade(bytes, content);

    std::string remade;
    for (const std::wstring& line : content.lines) {
        platform::WideToUtf8(line);
        remade += MakeLogRecord(line);
    }
    const LogFileContent again = ReadLogRecords(remade);
    if (!again.complete || again.lines != content.lines) {
        std::abort();
    }

    std::string blocks(bytes);
    EncipherLogBlocks(blocks);
    DecipherLogBlocks(blocks);
    if (blocks != bytes) {
        std::abort();
    }
    return 0;
}
