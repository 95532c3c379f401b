#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting that reads the formats the way the rest of the program writes them:
// in a wide format %s and %c take wide arguments and %S and %C narrow ones, in a narrow format
// the other way round (h forces narrow, l and w force wide); %I64d/%I64u take 64-bit values,
// %I32 32-bit ones and %I a size_t. Other length modifiers (hh, h, l, ll, z, j, t, L) read
// what they read in C on this platform. Narrow arguments are UTF-8; a null string prints
// "(null)". The result is empty when the format is null or malformed, or asks for %n.

std::wstring FormatW(const wchar_t* format, ...);
std::wstring VFormatW(const wchar_t* format, va_list arguments);
std::string FormatA(const char* format, ...);
std::string VFormatA(const char* format, va_list arguments);
