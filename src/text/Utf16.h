#pragma once

#include <cstddef>
#include <string>

// Wide text is UTF-32 in memory, but keys sort and bytes travel as UTF-16. Lone surrogates
// survive a round trip so that any UTF-16 text read from a file can be written back unchanged.

std::u16string WideToUtf16(const std::wstring& text);
std::wstring Utf16ToWide(const char16_t* units, std::size_t count);

// Orders two texts by their UTF-16 code units compared one by one (a prefix sorts first).
int CompareUtf16(const std::wstring& left, const std::wstring& right);

struct Utf16Less {
    bool operator()(const std::wstring& left, const std::wstring& right) const
    {
        return CompareUtf16(left, right) < 0;
    }
};
