#pragma once

#include <string>
#include <vector>

// Narrow text for the system's own interfaces ("ANSI") is UTF-8 on this platform, so the ANSI
// and UTF-8 conversions differ only in what replaces a character that has no encoding.

std::string WideToAnsi(const std::wstring& text);
std::wstring AnsiToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
// Text that arrived as bytes, as UTF-8 without a byte-order mark: UTF-16LE when it starts with
// its byte-order mark, else UTF-8 with or without one. A writer's choice of encoding must not
// change what a reader finds in it.
std::string TextBytesToUtf8(const std::string& bytes);

std::string IntText(int value);
std::string UIntText(unsigned int value);

// Decimal value of the text after leading white space and an optional sign; 0 when it does
// not start with a number, the nearest limit when it does not fit.
int ToInt(const std::wstring& text);
long long ToInt64(const std::wstring& text);

std::wstring ToLower(const std::wstring& text);
std::wstring& Trim(std::wstring& text);
std::wstring& StripQuotes(std::wstring& text);
std::wstring ReplaceAll(const std::wstring& text, const std::wstring& from, const std::wstring& to);

// A trailing delimiter yields an empty last piece; an empty text or delimiter yields the text.
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& delimiter);
std::vector<std::string> Split(const std::string& text, const std::string& delimiter);
std::vector<std::wstring> SplitSemicolon(const std::wstring& text);
std::vector<std::string> SplitSemicolonA(const std::string& text);
