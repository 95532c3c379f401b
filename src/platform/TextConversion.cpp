/*
 * Converts between wide strings and UTF-8 or UTF-16LE bytes, putting U+FFFD in place of anything
 * that is not a valid scalar value instead of failing. It also provides the ASCII-only case
 * folding used for names and keys. On output each wide character is taken as one code point; on
 * input each decoded code point is stored as one wide character.
 */
#include "platform/TextConversion.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

char32_t ValidScalar(wchar_t c)
{
    const auto value = static_cast<char32_t>(c);
    // Lone surrogates and values past U+10FFFF cannot be encoded, so they become U+FFFD.
    if (value > 0x10FFFF || IsSurrogate(value)) {
        return kReplacement;
    }
    return value;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the sequence starting at `pos`; returns the code point and advances `pos`. A malformed
// sequence (bad lead, missing continuation, overlong form, surrogate, beyond U+10FFFF) consumes
// one byte and yields the replacement character.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0, below its minimum of 0x80.
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

void AppendUtf16Unit(std::string& out, std::uint16_t unit)
{
    // Low byte first, as UTF-16LE requires: 0x20AC becomes AC 20.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        AppendUtf8(out, ValidScalar(c));
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    // Each byte yields at most one wide character, so the input size bounds the output.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        out += static_cast<wchar_t>(DecodeUtf8(text, pos));
    }
    return out;
}

std::string WideToUtf16Le(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (const wchar_t c : text) {
        const char32_t value = ValidScalar(c);
        if (value < 0x10000) {
            AppendUtf16Unit(out, static_cast<std::uint16_t>(value));
            continue;
        }
        // Code points above U+FFFF become a surrogate pair: U+1F600 has offset 0xF600, which gives
        // D83D and then DE00.
        const char32_t offset = value - 0x10000;
        AppendUtf16Unit(out, static_cast<std::uint16_t>(0xD800 | (offset >> 10)));
        AppendUtf16Unit(out, static_cast<std::uint16_t>(0xDC00 | (offset & 0x3FF)));
    }
    return out;
}

std::wstring Utf16LeToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    const auto unitAt = [&](std::size_t index) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[index]) |
                                     (static_cast<unsigned char>(bytes[index + 1]) << 8));
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = unitAt(i * 2);
        // A high surrogate joins the next unit only when that unit is a low surrogate. Otherwise
        // it becomes U+FFFD below, as a lone low surrogate does.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt((i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        out += static_cast<wchar_t>(IsSurrogate(unit) ? kReplacement : unit);
    }
    // A leftover odd byte cannot form a unit and adds one U+FFFD at the end.
    if (bytes.size() % 2 != 0) {
        out += static_cast<wchar_t>(kReplacement);
    }
    return out;
}

wchar_t FoldCase(wchar_t c)
{
    // Only ASCII A-Z fold, so other letters compare exactly.
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // ranges::equal also requires equal lengths, so a prefix never matches.
    return std::ranges::equal(a, b, [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

}  // namespace platform
