#pragma once

#include <string>
#include <string_view>

// Conversions between the program's wide text (UTF-32) and the encodings it meets at the host
// boundary: UTF-8 for host paths and narrow text, UTF-16LE for files written the Windows way.
// Malformed input never fails: each bad sequence becomes U+FFFD.
namespace platform {

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

std::string WideToUtf16Le(std::wstring_view text);
std::wstring Utf16LeToWide(std::string_view bytes);

// Names (files, INI sections and keys, registry keys) compare without regard to case. Only ASCII
// letters are folded.
wchar_t FoldCase(wchar_t c);
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace platform
