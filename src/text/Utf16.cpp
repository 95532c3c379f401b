/*
 * Converts between UTF-32 wide text and UTF-16 units, and orders wide texts as their UTF-16 forms
 * would sort. Utf16Cursor expands one code point at a time into one or two units. Both WideToUtf16
 * and CompareUtf16 pull from it, so the comparison sees exactly the units a conversion would
 * produce, without building them. Utf16ToWide goes the other way, joining only well-formed pairs.
 */
#include "text/Utf16.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Yields the UTF-16 code units of a wide text one at a time.
class Utf16Cursor {
public:
    explicit Utf16Cursor(const std::wstring& text) : text_(text) {}

    // A pending low surrogate counts as remaining. 0 can mean "none" because a low surrogate is
    // never 0. Callers call Next only while this is false.
    bool AtEnd() const { return index_ == text_.size() && pendingLow_ == 0; }

    char16_t Next()
    {
        if (pendingLow_ != 0) {
            const char16_t low = pendingLow_;
            pendingLow_ = 0;
            return low;
        }
        // Values in the surrogate range are below 0x10000 and pass through as single units, which
        // keeps lone surrogates intact.
        const auto codePoint = static_cast<char32_t>(text_[index_++]);
        if (codePoint < kFirstSupplementary) {
            return static_cast<char16_t>(codePoint);
        }
        if (codePoint > kLastCodePoint) {
            return static_cast<char16_t>(kReplacementCharacter);
        }
        // Example: U+1F600 gives offset 0xF600, so the high unit 0xD83D is returned now and the
        // low unit 0xDE00 on the next call.
        const char32_t offset = codePoint - kFirstSupplementary;
        pendingLow_ = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        return static_cast<char16_t>(0xD800 + (offset >> 10));
    }

private:
    const std::wstring& text_;
    std::size_t index_ = 0;
    char16_t pendingLow_ = 0;
};

}  // namespace

std::u16string WideToUtf16(const std::wstring& text)
{
    std::u16string units;
    units.reserve(text.size());
    Utf16Cursor cursor(text);
    while (!cursor.AtEnd()) {
        units.push_back(cursor.Next());
    }
    return units;
}

std::wstring Utf16ToWide(const char16_t* units, std::size_t count)
{
    std::wstring text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            const char32_t low = units[++i];
            text.push_back(static_cast<wchar_t>(kFirstSupplementary + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            continue;
        }
        // An unpaired surrogate is kept as it is rather than replaced.
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

// Unit order differs from code point order. U+FF61 is below U+10000, yet its unit 0xFF61 sorts
// after the high surrogate 0xD800, so it compares greater.
int CompareUtf16(const std::wstring& left, const std::wstring& right)
{
    Utf16Cursor leftCursor(left);
    Utf16Cursor rightCursor(right);
    while (!leftCursor.AtEnd() && !rightCursor.AtEnd()) {
        const char16_t leftUnit = leftCursor.Next();
        const char16_t rightUnit = rightCursor.Next();
        if (leftUnit != rightUnit) {
            return leftUnit < rightUnit ? -1 : 1;
        }
    }
    if (leftCursor.AtEnd() && rightCursor.AtEnd()) {
        return 0;
    }
    return leftCursor.AtEnd() ? -1 : 1;
}
