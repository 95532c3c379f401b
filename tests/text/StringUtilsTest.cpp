/*
 * Checks conversion between wide, UTF-8, ANSI and UTF-16 text, and the replacement of units that
 * no encoding can hold. It also covers reading downloaded text bytes whatever their encoding,
 * number parsing with clamping, trimming and quote stripping, and left-to-right replacement. The
 * remaining checks cover splitting that keeps empty pieces and comparison by UTF-16 code units.
 */
#include <gtest/gtest.h>

#include "text/StringUtils.h"
#include "text/Utf16.h"

namespace {

using Pieces = std::vector<std::wstring>;

TEST(StringUtilsTest, ConvertsBetweenWideAndNarrowText)
{
    const std::wstring chinese = L"安装Quellan4电脑版";
    const std::wstring emoji = L"a\U0001F600b";
    // Both the UTF-8 and the ANSI round trips are expected to give back the Chinese text
    // unchanged.
    EXPECT_EQ(Utf8ToWide(WideToUtf8(chinese)), chinese);
    // U+1F600 is the four UTF-8 bytes F0 9F 98 80. The "b" is a separate literal so the hex escape
    // does not swallow it.
    EXPECT_EQ(WideToUtf8(emoji), "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(AnsiToWide(WideToAnsi(chinese)), chinese);
    EXPECT_EQ(WideToAnsi(L""), "");
    EXPECT_EQ(Utf8ToWide(""), L"");
}

// A server that writes its answer with a byte-order mark, or as UTF-16, means the same text.
TEST(StringUtilsTest, TextBytesReadTheSameWhateverTheirEncoding)
{
    const std::string utf8 = "[Install]\r\nVersion=1.0 版\r\n";
    // FF FE is the little-endian UTF-16 byte-order mark, and each code unit after it is appended
    // low byte first.
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : WideToUtf16(Utf8ToWide(utf8))) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(TextBytesToUtf8(utf8), utf8);
    EXPECT_EQ(TextBytesToUtf8("\xEF\xBB\xBF" + utf8), utf8);
    EXPECT_EQ(TextBytesToUtf8(utf16), utf8);
    // A trailing odd byte cannot form a UTF-16 unit, so the expected text is the same as without
    // it.
    EXPECT_EQ(TextBytesToUtf8(utf16 + "\x41"), utf8) << "a dangling odd byte is dropped";
    EXPECT_EQ(TextBytesToUtf8(""), "");
}

TEST(StringUtilsTest, TextWithoutEncodingIsReplaced)
{
    const std::wstring loneSurrogate{L'a', static_cast<wchar_t>(0xD800), L'b'};
    const std::wstring beyondUnicode{L'a', static_cast<wchar_t>(0x110000), L'b'};
    // A lone surrogate and a value past U+10FFFF both become a space in ANSI text, but U+FFFD (EF
    // BF BD) in UTF-8.
    EXPECT_EQ(WideToAnsi(loneSurrogate), "a b");
    EXPECT_EQ(WideToAnsi(beyondUnicode), "a b");
    EXPECT_EQ(WideToUtf8(loneSurrogate), "a\xEF\xBF\xBD" "b");

    // The two halves of a surrogate pair held as separate wchar_t units are joined into one
    // four-byte code point.
    const std::wstring pairInWideText{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    EXPECT_EQ(WideToUtf8(pairInWideText), "\xF0\x9F\x98\x80");

    // Stray continuation, overlong form, encoded surrogate, truncated sequence.
    EXPECT_EQ(Utf8ToWide("a\x80" "b"), L"a\uFFFDb");
    // Each byte of the overlong C0 AF gets its own U+FFFD, and so does each of the three bytes of
    // the encoded surrogate. The truncated E5 AE gives a single U+FFFD.
    EXPECT_EQ(Utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide("x\xE5\xAE"), L"x\uFFFD");
}

TEST(StringUtilsTest, NumbersToAndFromText)
{
    // IntText and UIntText render the extreme values without a sign error, such as 4294967295 for
    // the largest 32-bit unsigned value.
    EXPECT_EQ(IntText(-42), "-42");
    EXPECT_EQ(UIntText(4294967295u), "4294967295");

    // Per the rows below, leading blanks and a plus sign are accepted, parsing stops at the first
    // non-digit, and no digits gives 0. 4294967296 overflows int, so ToInt clamps it to INT_MAX
    // while ToInt64 keeps it. Twenty nines clamp to LLONG_MAX.
    const struct {
        const wchar_t* text;
        long long asInt64;
        int asInt;
    } cases[] = {
        {L"123", 123, 123},
        {L"  -7xyz", -7, -7},
        {L"+15", 15, 15},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"4294967296", 4294967296LL, INT_MAX},
        {L"-4294967296", -4294967296LL, INT_MIN},
        {L"99999999999999999999", LLONG_MAX, INT_MAX},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(ToInt64(item.text), item.asInt64) << item.text;
        EXPECT_EQ(ToInt(item.text), item.asInt) << item.text;
    }
}

TEST(StringUtilsTest, TrimStripAndLower)
{
    std::wstring blanks = L" \t\r\n ";
    EXPECT_EQ(Trim(blanks), L"");
    std::wstring padded = L"\t a b \n";
    EXPECT_EQ(Trim(padded), L"a b");
    // Trim changes its argument in place as well as returning the result.
    EXPECT_EQ(padded, L"a b");

    std::wstring quotedPath = L"\"D:\\Games\\Tovik \"Varnel\"\"";
    // Every quote at both ends is removed, here both closing quotes, while the quote inside the
    // text stays. Text made only of quotes becomes empty.
    EXPECT_EQ(StripQuotes(quotedPath), L"D:\\Games\\Tovik \"Varnel");
    std::wstring onlyQuotes = L"\"\"\"";
    EXPECT_EQ(StripQuotes(onlyQuotes), L"");

    EXPECT_EQ(ToLower(L"TovikLauncher.EXE"), L"toviklauncher.exe");
}

TEST(StringUtilsTest, ReplaceAllScansLeftToRightWithoutOverlap)
{
    EXPECT_EQ(ReplaceAll(L"https://dl.tv.com/a/dl.tv.com", L"dl.tv.com", L"cdn.localhost"),
              L"https://cdn.localhost/a/cdn.localhost");
    // Matches do not overlap and inserted text is not rescanned: "aaaa" with "aa" matches twice,
    // and "aaa" becomes six a's. An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll(L"aaaa", L"aa", L"b"), L"bb");
    EXPECT_EQ(ReplaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");
    EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
}

TEST(StringUtilsTest, SplitKeepsEmptyPieces)
{
    const struct {
        const wchar_t* text;
        Pieces pieces;
    } cases[] = {
        {L"a;b", {L"a", L"b"}},
        {L"a;", {L"a", L""}},
        {L"a", {L"a"}},
        {L";", {L"", L""}},
        {L"", {L""}},
        {L"a;;b", {L"a", L"", L"b"}},
    };
    // Text with n semicolons always gives n+1 pieces; for example ";" gives two empty pieces and
    // empty text gives one.
    for (const auto& item : cases) {
        EXPECT_EQ(SplitSemicolon(item.text), item.pieces) << item.text;
    }
    // The separator may be several characters long, and an empty separator leaves the text as a
    // single piece.
    EXPECT_EQ(Split(std::wstring(L"1.2.3.4,,5.6.7.8"), std::wstring(L",,")), (Pieces{L"1.2.3.4", L"5.6.7.8"}));
    EXPECT_EQ(Split(std::wstring(L"a;b"), std::wstring()), (Pieces{L"a;b"}));
    EXPECT_EQ(SplitSemicolonA("x;y;"), (std::vector<std::string>{"x", "y", ""}));
}

TEST(Utf16Test, RoundTripsAndOrdersByCodeUnits)
{
    const std::wstring text = L"id\U0001F600\uFFFF";
    const std::u16string units = WideToUtf16(text);
    EXPECT_EQ(units, u"id\U0001F600\uFFFF");
    EXPECT_EQ(Utf16ToWide(units.data(), units.size()), text);

    // Unpaired surrogates survive a UTF-16 round trip unchanged.
    const char16_t lone[] = {u'a', 0xDC00, 0xD800};
    const std::wstring withLone = Utf16ToWide(lone, 3);
    EXPECT_EQ(WideToUtf16(withLone), std::u16string(lone, 3));

    // U+10000 is D800 DC00 in UTF-16, so it sorts before U+E000 although its code point is larger.
    EXPECT_LT(CompareUtf16(L"\U00010000", L"\uE000"), 0);
    // A prefix sorts before any longer text that starts with it.
    EXPECT_LT(CompareUtf16(L"a", L"ab"), 0);
    EXPECT_GT(CompareUtf16(L"b", L"ab"), 0);
    EXPECT_EQ(CompareUtf16(L"ab", L"ab"), 0);
}

}  // namespace
