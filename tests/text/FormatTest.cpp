#include <gtest/gtest.h>

#include <cstdint>

#include "text/Format.h"

namespace {

TEST(FormatTest, WideFormatsReadTheirArgumentsTheWayTheProgramWritesThem)
{
    // This is the largest 64-bit value. Further down, %hd is expected to narrow 70000 to
    // 70000-65536 = 4464, and %hhu to narrow 300 to 300-256 = 44.
    const std::uint64_t big = 18446744073709551615ULL;
    const struct {
        std::wstring actual;
        const wchar_t* expected;
    } cases[] = {
        {FormatW(L"[%4s]", L"ERRO"), L"[ERRO]"},
        {FormatW(L"%s:%S", L"宽", "窄"), L"宽:窄"},
        {FormatW(L"%hs|%ls|%ws", "n", L"w", L"w"), L"n|w|w"},
        {FormatW(L"%c%C", L'中', 'x'), L"中x"},
        {FormatW(L"%I64u/%I64d", big, static_cast<std::int64_t>(-5)), L"18446744073709551615/-5"},
        {FormatW(L"%lld %llu", -9000000000LL, 9000000000ULL), L"-9000000000 9000000000"},
        {FormatW(L"%d %u %i", -1, 4294967295u, 7), L"-1 4294967295 7"},
        {FormatW(L"%x %X %02x %08X", 255, 255, 10, 0xBEEFu), L"ff FF 0a 0000BEEF"},
        {FormatW(L"%d-%02d-%02d %02d:%02d:%02d", 2017, 3, 9, 14, 5, 31), L"2017-03-09 14:05:31"},
        {FormatW(L"%.2f MB|%.0f|%5.1f", 1.005 * 1024, 2.5, 3.14159), L"1029.12 MB|2|  3.1"},
        {FormatW(L"%d%%", 50), L"50%"},
        {FormatW(L"[%-5s][%5s][%.2s]", L"ab", L"ab", L"abc"), L"[ab   ][   ab][ab]"},
        {FormatW(L"%*d|%-*d|%.*s", 4, 7, 3, 8, 1, L"xy"), L"   7|8  |x"},
        {FormatW(L"%Iu %zu", std::size_t{12}, std::size_t{34}), L"12 34"},
        {FormatW(L"%hd %hhu", 70000, 300), L"4464 44"},
        {FormatW(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)"},
        {FormatW(L"%g %e", 0.5, 1.0), L"0.5 1.000000e+00"},
    };
    // Each row is formatted when the array is built, so a failure shows that row's actual text
    // beside the expected one.
    for (const auto& item : cases) {
        EXPECT_EQ(item.actual, item.expected);
    }
}

TEST(FormatTest, NarrowFormatsSwapTheStringWidths)
{
    // In the narrow formats %s and %c take narrow arguments and %S and %C take wide ones, the
    // reverse of FormatW.
    EXPECT_EQ(FormatA("%s/%S", "窄", L"宽"), "窄/宽");
    EXPECT_EQ(FormatA("%c%C", 'a', L'宽'), "a宽");
    // 1 << 40 is 1099511627776, and 0.125 rounded to two places is expected as 0.12.
    EXPECT_EQ(FormatA("%I64u %d %.2f", std::uint64_t{1} << 40, -3, 0.125), "1099511627776 -3 0.12");
    // The width counts the converted text, so "ab" is padded with three spaces to five characters.
    EXPECT_EQ(FormatA("%5S|", L"ab"), "   ab|");
}

TEST(FormatTest, LongTextIsWrittenWhole)
{
    const std::wstring longText(10000, L'x');
    EXPECT_EQ(FormatW(L"<%s>", longText.c_str()), L"<" + longText + L">");
}

TEST(FormatTest, NullOrMalformedFormatsGiveEmptyText)
{
    EXPECT_EQ(FormatW(nullptr), L"");
    EXPECT_EQ(FormatA(nullptr), "");
    // A trailing lone % makes the whole format malformed, so the result is empty rather than
    // "100".
    EXPECT_EQ(FormatW(L"100%"), L"");
    EXPECT_EQ(FormatW(L"%q", 1), L"");
    int written = 0;
    // A %n conversion is refused outright: the result is empty and nothing is written through the
    // pointer, so written stays 0.
    EXPECT_EQ(FormatW(L"ab%n", &written), L"");
    EXPECT_EQ(written, 0);
    // Widths of about two billion from a star or of 99999999 written in the format are rejected as
    // empty text.
    EXPECT_EQ(FormatW(L"%*s", 2000000000, L"x"), L"");
    EXPECT_EQ(FormatW(L"%99999999d", 1), L"");
    // A format without conversions comes back unchanged.
    EXPECT_EQ(FormatW(L"plain"), L"plain");
}

}  // namespace
