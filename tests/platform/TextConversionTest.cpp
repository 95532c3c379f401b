/*
 * Checks conversions between wide strings and UTF-8 or UTF-16LE, the replacement of malformed
 * input by U+FFFD, and the case folding used to compare names.
 */
#include <gtest/gtest.h>

#include "platform/TextConversion.h"

namespace platform {
namespace {

TEST(TextConversionTest, Utf8BothWays)
{
    // The emoji lies outside the Basic Multilingual Plane, so UTF-8 needs four bytes for it.
    const std::wstring text = L"Tovik网络 \U0001F600 é";
    const std::string utf8 = "Tovik\xE7\xBD\x91\xE7\xBB\x9C \xF0\x9F\x98\x80 \xC3\xA9";
    EXPECT_EQ(WideToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), text);
}

TEST(TextConversionTest, MalformedUtf8BecomesReplacementCharacters)
{
    // Each byte of a malformed sequence becomes its own U+FFFD, so a bad sequence of three bytes
    // gives three.
    const struct {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},              // overlong "/"
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},    // surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xE7\xBD", L"\uFFFD\uFFFD"},              // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.bytes), c.expected);
    }
    // A lone surrogate in wide input is written as the UTF-8 encoding of U+FFFD.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextConversionTest, Utf16LeWithSurrogatePairs)
{
    const std::wstring text = L"A网\U0001F600";
    const std::string bytes("A\0\x51\x7F\x3D\xD8\x00\xDE", 8);
    EXPECT_EQ(WideToUtf16Le(text), bytes);
    EXPECT_EQ(Utf16LeToWide(bytes), text);
    // A high surrogate not followed by a low one becomes U+FFFD, and the next unit is still
    // decoded.
    EXPECT_EQ(Utf16LeToWide(std::string("\x3D\xD8" "A\0", 4)), L"\uFFFDA");  // lone high surrogate
    // A trailing odd byte becomes U+FFFD.
    EXPECT_EQ(Utf16LeToWide(std::string("A\0B", 3)), L"A\uFFFD");             // odd length
}

TEST(TextConversionTest, CaseFoldingOfNames)
{
    EXPECT_TRUE(EqualIgnoringCase(L"Tovik-Launcher", L"TOVIK-launcher"));
    // A trailing space makes the names differ; folding does not trim.
    EXPECT_FALSE(EqualIgnoringCase(L"Install", L"Install "));
    EXPECT_TRUE(EqualIgnoringCase(L"网络", L"网络"));
    EXPECT_EQ(FoldCase(L'Z'), L'z');
    // Folding changes only letters, so '[' stays as it is.
    EXPECT_EQ(FoldCase(L'['), L'[');
}

}  // namespace
}  // namespace platform
