/*
 * Builds the configuration body served under the config_* switches: the answer re-encoded after
 * its byte order mark, followed by repeating padding lines, reported as a fixed size. View maps
 * any offset either into the stored answer or into the one stored block of padding, so a very
 * large body is read piece by piece without being built.
 */
#include "deployment/ConfigAnswer.h"

#include "text/StringUtils.h"
#include "text/Utf16.h"

#include <algorithm>

namespace deployment {
namespace {

constexpr std::size_t kPaddingBlockLines = 1024;

// UTF-16LE writes each code unit low byte first; both UTF-8 encodings return the text unchanged.
std::string Encoded(const std::string& text, ConfigEncoding encoding)
{
    if (encoding != ConfigEncoding::Utf16LeBom) {
        return text;
    }
    std::string bytes;
    for (const char16_t unit : WideToUtf16(Utf8ToWide(text))) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string ByteOrderMark(ConfigEncoding encoding)
{
    switch (encoding) {
    case ConfigEncoding::Utf8Bom: return "\xEF\xBB\xBF";
    case ConfigEncoding::Utf16LeBom: return "\xFF\xFE";
    case ConfigEncoding::Utf8: break;
    }
    // Plain UTF-8 has no mark.
    return {};
}

}  // namespace

ConfigAnswer::ConfigAnswer(const std::string& answer, ConfigEncoding encoding, std::optional<std::uint64_t> size)
    : answer_(ByteOrderMark(encoding) + Encoded(answer, encoding))
{
    // A comment line to an INI reader, so that the padded answer still reads as the answer.
    const std::string line = Encoded("; padding" + std::string(53, '.') + "\r\n", encoding);
    // One line is 64 bytes in UTF-8 (9 + 53 + 2) and 128 in UTF-16LE; the block holds 1024 such
    // lines.
    paddingLine_ = line.size();
    for (std::size_t i = 0; i < kPaddingBlockLines; ++i) {
        paddingBlock_ += line;
    }
    size_ = size.value_or(answer_.size());
    // A size below the encoded answer cuts the answer; a larger one is made up by padding in View.
    if (size_ < answer_.size()) {
        answer_.resize(static_cast<std::size_t>(size_));
    }
}

std::shared_ptr<const Content> ConfigAnswer::Under(const std::shared_ptr<const TextContent>& generated,
                                                   const SourceFaults& faults)
{
    // configAnswer replaces the generated text; an encoding or size switch alone keeps the
    // generated text.
    if (!faults.configAnswer && !faults.configSize && faults.configEncoding == ConfigEncoding::Utf8) {
        return generated;
    }
    return std::make_shared<ConfigAnswer>(faults.configAnswer.value_or(generated->Text()), faults.configEncoding,
                                          faults.configSize);
}

std::string_view ConfigAnswer::View(std::uint64_t offset, std::size_t maxLength) const
{
    if (offset >= size_) {
        return {};
    }
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(maxLength, size_ - offset));
    if (offset < answer_.size()) {
        return std::string_view(answer_).substr(static_cast<std::size_t>(offset), length);
    }
    // Padding starts on a line boundary right after the answer. With a 100-byte UTF-8 answer,
    // offset 250 lies 150 bytes into the padding, which is 22 bytes into a 64-byte line, and the
    // block is read from there.
    const auto inLine = static_cast<std::size_t>((offset - answer_.size()) % paddingLine_);
    return std::string_view(paddingBlock_).substr(inLine, length);
}

}  // namespace deployment
