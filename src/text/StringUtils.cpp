/*
 * Converts between wide text and UTF-8, plus small wide-string helpers for numbers, case,
 * trimming, replacing and splitting. Encoding joins surrogate pairs found in the wide text and
 * swaps anything without a UTF-8 form for a caller-chosen character: a space on the ANSI path and
 * U+FFFD on the UTF-8 path. Decoding checks each sequence byte by byte and emits one U+FFFD per
 * ill-formed part. Splitting is one template shared by the wide and narrow overloads.
 * TextBytesToUtf8 sends UTF-16LE input through the UTF-16 helpers and then the same encoder.
 */
#include "text/StringUtils.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "text/Utf16.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsValidScalar(char32_t codePoint)
{
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// Writes one scalar as 1 to 4 bytes. Callers pass only valid scalars or a replacement, so a 4-byte
// lead stays within F0..F4. Example: U+00E9 is below 0x800 and gives C3 A9.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// `unmappable` replaces what has no UTF-8 form: lone surrogates and values beyond Unicode. A
// surrogate pair left in wide text is joined into its character.
std::string EncodeUtf8(const std::wstring& text, char32_t unmappable)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto codePoint = static_cast<char32_t>(text[i]);
        // A high surrogate is joined only when a low one follows it. Either half alone fails
        // IsValidScalar and becomes `unmappable`.
        const bool pairFollows = codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
                                 static_cast<char32_t>(text[i + 1]) >= 0xDC00 &&
                                 static_cast<char32_t>(text[i + 1]) <= 0xDFFF;
        if (pairFollows) {
            // Example: 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
            // as F0 9F 98 80. The ++i skips the low half it consumed.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        }
        AppendUtf8(out, IsValidScalar(codePoint) ? codePoint : unmappable);
    }
    return out;
}

// Accepted range of the second byte of a sequence, which rules out overlong forms, surrogates
// and values beyond U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second)
{
    // E0 needs A0..BF (lower would be overlong, below U+0800). ED needs 80..9F (higher would be
    // surrogates). F0 needs 90..BF (lower is overlong, below U+10000). F4 needs 80..8F (higher is
    // above U+10FFFF).
    switch (lead) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return second >= 0x80 && second <= 0xBF;
    }
}

// 0 marks bytes that never start a sequence: continuation bytes 80..BF, C0 and C1 (which only lead
// overlong two-byte forms) and F5..FF.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

// Each ill-formed part (the longest start of a valid sequence, or one stray byte) becomes one
// replacement character.
std::wstring DecodeUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = SequenceLength(lead);
        if (length == 0) {
            out.push_back(static_cast<wchar_t>(kReplacementCharacter));
            ++i;
            continue;
        }
        // The lead keeps only its payload bits: 0x7F >> length masks 0x1F, 0x0F or 0x07 for
        // lengths 2, 3 or 4. Example: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        int taken = 1;
        // Stops at the first byte that does not fit or at the end of the text, so a truncated
        // sequence also comes out short.
        while (taken < length && i + taken < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            const bool fits = taken == 1 ? SecondByteFits(lead, next) : (next & 0xC0) == 0x80;
            if (!fits) {
                break;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++taken;
        }
        // A short sequence becomes one U+FFFD, and i moves only past the bytes it took, so the
        // byte that did not fit is read again as a lead. Example: E2 82 41 gives U+FFFD then 'A'.
        out.push_back(static_cast<wchar_t>(taken == length ? codePoint : kReplacementCharacter));
        i += taken;
    }
    return out;
}

template <typename Text>
std::vector<Text> SplitText(const Text& text, const Text& delimiter)
{
    // An empty text yields one empty piece, not an empty vector.
    if (text.empty() || delimiter.empty()) {
        return {text};
    }
    std::vector<Text> pieces;
    std::size_t start = 0;
    // Each search starts after the previous delimiter, so adjacent delimiters give empty pieces:
    // 'a;;b' splits into 'a', '' and 'b'.
    for (std::size_t found = text.find(delimiter); found != Text::npos; found = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::string WideToAnsi(const std::wstring& text)
{
    // A character with no UTF-8 form becomes a space here, where WideToUtf8 uses U+FFFD.
    return EncodeUtf8(text, U' ');
}

std::wstring AnsiToWide(const std::string& text)
{
    return DecodeUtf8(text);
}

std::string WideToUtf8(const std::wstring& text)
{
    return EncodeUtf8(text, kReplacementCharacter);
}

std::wstring Utf8ToWide(const std::string& text)
{
    return DecodeUtf8(text);
}

std::string IntText(int value)
{
    return std::to_string(value);
}

std::string UIntText(unsigned int value)
{
    return std::to_string(value);
}

int ToInt(const std::wstring& text)
{
    // Parsing at 64 bits and then clamping makes overflow saturate: '3000000000' gives INT_MAX,
    // not a wrapped value.
    return static_cast<int>(std::clamp<long long>(ToInt64(text), INT_MIN, INT_MAX));
}

long long ToInt64(const std::wstring& text)
{
    // wcstoll stops at the first non-digit. It returns 0 when nothing parses and LLONG_MIN or
    // LLONG_MAX on overflow.
    return std::wcstoll(text.c_str(), nullptr, 10);
}

std::wstring ToLower(const std::wstring& text)
{
    std::wstring lower(text);
    // Each character is mapped on its own through towlower, so the length never changes and the
    // result follows the current C locale.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t character) { return static_cast<wchar_t>(std::towlower(character)); });
    return lower;
}

std::wstring& Trim(std::wstring& text)
{
    const auto isSpace = [](wchar_t character) { return std::iswspace(character) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // base() turns the reverse iterator into one past the last non-space. For empty or all-space
    // text, first ends at end() and last at begin(), which the first >= last check catches.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    if (first >= last) {
        text.clear();
        return text;
    }
    text = std::wstring(first, last);
    return text;
}

std::wstring& StripQuotes(std::wstring& text)
{
    // Every leading and trailing quote is removed, not just one pair, while inner quotes stay:
    // ""a"b" becomes a"b. A text of only quotes becomes empty.
    const std::size_t first = text.find_first_not_of(L'"');
    if (first == std::wstring::npos) {
        text.clear();
        return text;
    }
    const std::size_t last = text.find_last_not_of(L'"');
    text = text.substr(first, last - first + 1);
    return text;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    if (from.empty()) {
        return text;
    }
    std::wstring result;
    std::size_t start = 0;
    // The search resumes after the match in the source, so inserted text is never rescanned and
    // matches never overlap: 'aaa' with 'aa' replaced by 'b' gives 'ba'.
    for (std::size_t found = text.find(from); found != std::wstring::npos; found = text.find(from, start)) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start);
    return result;
}

std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& delimiter)
{
    return SplitText(text, delimiter);
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiter)
{
    return SplitText(text, delimiter);
}

std::vector<std::wstring> SplitSemicolon(const std::wstring& text)
{
    return Split(text, std::wstring(L";"));
}

std::vector<std::string> SplitSemicolonA(const std::string& text)
{
    return Split(text, std::string(";"));
}

std::string TextBytesToUtf8(const std::string& bytes)
{
    static const std::string kUtf8Mark = "\xEF\xBB\xBF";
    static const std::string kUtf16LeMark = "\xFF\xFE";
    // A UTF-8 mark is only cut off. Bytes with neither mark are returned as they are, without any
    // check.
    if (bytes.starts_with(kUtf8Mark)) {
        return bytes.substr(kUtf8Mark.size());
    }
    if (!bytes.starts_with(kUtf16LeMark)) {
        return bytes;
    }
    // Integer division drops an odd trailing byte. Units are assembled little-endian: FF FE 41 00
    // gives the single unit 0x0041.
    std::u16string units((bytes.size() - kUtf16LeMark.size()) / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[kUtf16LeMark.size() + 2 * i]);
        const auto high = static_cast<unsigned char>(bytes[kUtf16LeMark.size() + 2 * i + 1]);
        units[i] = static_cast<char16_t>(low | (high << 8));
    }
    // Utf16ToWide joins surrogate pairs. Any lone surrogate left over then becomes U+FFFD in
    // WideToUtf8.
    return WideToUtf8(Utf16ToWide(units.data(), units.size()));
}
