/*
 * Splits argv into option letters and their values, keeping each occurrence of an option as its
 * own value list under its letter. The constructor copies argv, skipping the first token when it
 * does not start with - or /, and Parse walks the tokens: OptionFor picks the option row, up to
 * that row's maximum of following non-option tokens become its values, and Store appends them. The
 * first error sets a status and message through Fail and stops parsing; entries stored before it
 * stay.
 */
#include "util/CommandLine.h"

#include <algorithm>
#include <array>

#include "text/Format.h"
#include "text/StringUtils.h"

namespace {

struct Option {
    wchar_t letter;
    const wchar_t* longName;
    int minimumValues;
    int maximumValues;
};

constexpr std::size_t kMaxMessageLength = 127;

// Rows: letter, long name, least and most values. The 'n' row must stay first, since OptionFor
// returns the first row for tokens that name no option.
constexpr std::array<Option, 6> kOptions = {{
    {L'n', L"none", 0, 1},
    {L'h', L"hide", 0, 0},
    {L'i', L"id", 1, 1},
    {L'r', L"run", 1, 1},
    {L'p', L"path", 1, 1},
    {L'v', L"vn", 0, 0},
}};

bool StartsLikeOption(const std::wstring& token)
{
    return !token.empty() && (token[0] == L'-' || token[0] == L'/');
}

bool IsBlank(std::wstring token)
{
    return Trim(token).empty();
}

// The row a token names, or null when it names none.
const Option* OptionFor(const std::wstring& token)
{
    const Option* none = kOptions.data();
    // A plain value, a /-token, "-" and "--" all fall to the 'n' row.
    if (!StartsLikeOption(token) || token[0] == L'/' || token == L"-" || token == L"--") {
        return none;
    }
    if (token.starts_with(L"--")) {
        const std::wstring name = token.substr(2);
        const auto match = std::find_if(kOptions.begin(), kOptions.end(),
                                        [&](const Option& option) { return name == option.longName; });
        return match == kOptions.end() ? nullptr : &*match;
    }
    // A single dash matches on its second character only, so "-hide" and "-hx" both mean 'h'.
    const auto match = std::find_if(kOptions.begin(), kOptions.end(),
                                    [&](const Option& option) { return token[1] == option.letter; });
    return match == kOptions.end() ? nullptr : &*match;
}

}  // namespace

CommandLine::CommandLine(int argc, const wchar_t* const* argv)
{
    if (argc <= 0 || argv == nullptr) {
        Fail(kNoArguments, L"no args were found");
        return;
    }
    std::vector<std::wstring> tokens;
    for (int i = 0; i < argc; ++i) {
        // A null argv entry becomes an empty token, which the value loop later skips as blank.
        tokens.emplace_back(argv[i] == nullptr ? L"" : argv[i]);
    }
    Parse(tokens, StartsLikeOption(tokens[0]) ? 0 : 1);
}

bool CommandLine::Has(wchar_t letter) const
{
    return Find(letter) != nullptr;
}

bool CommandLine::GetValue(wchar_t letter, std::wstring& out) const
{
    const Entry* entry = Find(letter);
    // Answers from the first occurrence only; an option given with no values is absent here though
    // Has reports it.
    if (entry == nullptr || entry->occurrences.empty() || entry->occurrences.front().empty()) {
        return false;
    }
    out = entry->occurrences.front().front();
    return true;
}

void CommandLine::Parse(const std::vector<std::wstring>& tokens, std::size_t index)
{
    while (index < tokens.size()) {
        const std::wstring& token = tokens[index];
        const Option* option = OptionFor(token);
        if (option == nullptr) {
            Fail(kUnrecognisedOption, FormatW(L"unrecognized option %s", token.c_str()));
            std::vector<std::wstring> rest;
            // Everything up to the next option-like token is kept under letter 0, and the rest of
            // the line is not parsed.
            for (++index; index < tokens.size() && !StartsLikeOption(tokens[index]); ++index) {
                rest.push_back(tokens[index]);
            }
            Store(0, std::move(rest));
            return;
        }
        // A plain value is not consumed here, so the 'n' row's loop takes it as its one value.
        if (StartsLikeOption(token)) {
            ++index;
        }
        std::vector<std::wstring> values;
        while (index < tokens.size() && static_cast<int>(values.size()) < option->maximumValues &&
               !StartsLikeOption(tokens[index])) {
            // Blank tokens are skipped without counting toward the maximum, so "-i", " ", "x"
            // still gives 'i' the value x.
            if (!IsBlank(tokens[index])) {
                values.push_back(tokens[index]);
            }
            ++index;
        }
        const int count = static_cast<int>(values.size());
        if (count < option->minimumValues) {
            // The values read are dropped and parsing stops at this option.
            Fail(kWrongValueCount, FormatW(L"--%s requires at least %d and at most %d args, yours: %d", option->longName,
                                           option->minimumValues, option->maximumValues, count));
            return;
        }
        Store(option->letter, std::move(values));
    }
}

void CommandLine::Store(wchar_t letter, std::vector<std::wstring> values)
{
    auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& item) { return item.letter == letter; });
    if (entry == entries_.end()) {
        entries_.push_back(Entry{letter, {}});
        entry = std::prev(entries_.end());
    }
    // Repeated options add occurrences to one entry: "-i a -i b" gives 'i' the lists [a] and [b].
    entry->occurrences.push_back(std::move(values));
}

void CommandLine::Fail(Status status, std::wstring message)
{
    // Messages are cut to 127 characters; a later failure replaces an earlier message and status.
    if (message.size() > kMaxMessageLength) {
        message.resize(kMaxMessageLength);
    }
    message_ = std::move(message);
    status_ = status;
}

const CommandLine::Entry* CommandLine::Find(wchar_t letter) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& item) { return item.letter == letter; });
    return entry == entries_.end() ? nullptr : &*entry;
}
