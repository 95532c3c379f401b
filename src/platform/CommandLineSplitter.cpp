/*
 * Splits a command line into tokens: blanks between them are skipped, the first token is read by
 * the program-name rules and each later one by the quote and backslash rules, both readers
 * advancing the shared index past what they consumed.
 */
#include "platform/CommandLineSplitter.h"

namespace platform {

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

std::size_t SkipBlanks(std::wstring_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

std::wstring ReadProgramName(std::wstring_view text, std::size_t& at)
{
    std::wstring name;
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const wchar_t c = text[at];
        // Quotes only toggle quoting and are dropped; backslashes stay literal.
        if (c == L'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c)) {
            break;
        }
        name += c;
    }
    return name;
}

std::wstring ReadArgument(std::wstring_view text, std::size_t& at)
{
    std::wstring argument;
    bool quoted = false;
    while (at < text.size()) {
        const wchar_t c = text[at];
        if (!quoted && IsBlank(c)) {
            break;
        }
        if (c == L'\\') {
            std::size_t backslashes = 0;
            while (at < text.size() && text[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            // Three backslashes then a quote give one backslash and a literal quote; four give two
            // and leave the quote for the next pass; before any other character every backslash is
            // kept.
            const bool beforeQuote = at < text.size() && text[at] == L'"';
            argument.append(beforeQuote ? backslashes / 2 : backslashes, L'\\');
            if (beforeQuote && backslashes % 2 == 1) {
                argument += L'"';
                ++at;
            }
            continue;
        }
        if (c == L'"') {
            // Inside quotes a doubled quote adds one literal quote and quoting stays on.
            if (quoted && at + 1 < text.size() && text[at + 1] == L'"') {
                argument += L'"';
                at += 2;
                continue;
            }
            quoted = !quoted;
            ++at;
            continue;
        }
        argument += c;
        ++at;
    }
    return argument;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine)
{
    std::vector<std::wstring> arguments;
    std::size_t at = SkipBlanks(commandLine, 0);
    // Empty or all-blank input yields no tokens, not an empty program name.
    if (at == commandLine.size()) {
        return arguments;
    }
    arguments.push_back(ReadProgramName(commandLine, at));
    for (at = SkipBlanks(commandLine, at); at < commandLine.size(); at = SkipBlanks(commandLine, at)) {
        arguments.push_back(ReadArgument(commandLine, at));
    }
    return arguments;
}

}  // namespace platform
