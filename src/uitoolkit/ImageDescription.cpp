/*
 * Turns skin attribute strings into values: integer lists, hexadecimal colours, booleans and image
 * descriptions. ParseImageDescription takes text without any '=' as a bare file name; otherwise
 * one cursor walks the key='value' pairs, stops at the first malformed one and hands rectangles to
 * ParseRect and flags to ParseBool. Keys it does not know are read and skipped.
 */
#include "uitoolkit/ImageDescription.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace SkinUI {

namespace {

std::vector<long> ParseIntegers(std::wstring_view text, std::size_t count)
{
    // The copy gives wcstol a terminated string to read.
    const std::wstring copy(text);
    std::vector<long> values;
    const wchar_t* cursor = copy.c_str();
    while (values.size() < count && *cursor != L'\0') {
        wchar_t* end = nullptr;
        values.push_back(std::wcstol(cursor, &end, 10));
        // After each number, exactly one separator character is skipped, and wcstol skips leading
        // blanks, so "1, 2" gives 1 and 2 while "1,,2" gives 1, 0, 2.
        if (*end == L'\0') {
            break;
        }
        cursor = end + 1;
    }
    // Missing items become 0: "5,6" read as four values is 5, 6, 0, 0.
    values.resize(count, 0);
    return values;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

}  // namespace

RECT ParseRect(std::wstring_view text)
{
    const auto values = ParseIntegers(text, 4);
    return {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
            static_cast<int>(values[3])};
}

SIZE ParseSize(std::wstring_view text)
{
    const auto values = ParseIntegers(text, 2);
    return {static_cast<int>(values[0]), static_cast<int>(values[1])};
}

std::uint32_t ParseColor(std::wstring_view text)
{
    if (text.starts_with(L"#")) {
        text.remove_prefix(1);
    } else if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
        text.remove_prefix(2);
    }
    const std::wstring copy(text);
    // Text that is not hexadecimal reads as 0.
    return static_cast<std::uint32_t>(std::wcstoul(copy.c_str(), nullptr, 16));
}

bool ParseBool(std::wstring_view text)
{
    // Only the exact text "true" counts; "True" and "1" are false.
    return text == L"true";
}

ImageDescription ParseImageDescription(std::wstring_view text)
{
    ImageDescription description;
    // Without any '=' the whole text is the file name, blanks included.
    if (text.find(L'=') == std::wstring_view::npos) {
        description.file = text;
        return description;
    }
    std::size_t position = 0;
    const auto skipBlanks = [&] {
        while (position < text.size() && IsBlank(text[position])) {
            ++position;
        }
    };
    for (;;) {
        skipBlanks();
        if (position >= text.size()) {
            break;
        }
        const std::size_t keyStart = position;
        while (position < text.size() && !IsBlank(text[position]) && text[position] != L'=') {
            ++position;
        }
        const std::wstring_view key = text.substr(keyStart, position - keyStart);
        skipBlanks();
        // A key without '=' ends the reading; the pairs before it stay set.
        if (position >= text.size() || text[position] != L'=') {
            break;
        }
        ++position;
        skipBlanks();
        if (position >= text.size() || text[position] != L'\'') {
            break;
        }
        ++position;
        // A value runs to the next single quote, and there is no escape for a quote inside it.
        const std::size_t valueEnd = text.find(L'\'', position);
        if (valueEnd == std::wstring_view::npos) {
            break;
        }
        const std::wstring_view value = text.substr(position, valueEnd - position);
        position = valueEnd + 1;
        if (key == L"file" || key == L"res") {
            description.file = value;
        } else if (key == L"dest") {
            description.dest = ParseRect(value);
        } else if (key == L"source") {
            description.source = ParseRect(value);
        } else if (key == L"corner") {
            description.corner = ParseRect(value);
        } else if (key == L"stretch") {
            description.stretch = ParseBool(value);
        } else if (key == L"center") {
            description.center = ParseBool(value);
        }
    }
    return description;
}

}  // namespace SkinUI
