#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/StringUtils.h"
#include "util/CommandLine.h"

namespace {

// The most values one occurrence of each option takes; 0 is the letter of what follows an
// unknown option.
int MaximumValues(wchar_t letter)
{
    switch (letter) {
    case L'n':
    case L'i':
    case L'r':
    case L'p':
        return 1;
    case L'h':
    case L'v':
        return 0;
    case 0:
        return -1;
    default:
        std::abort();
    }
}

bool StartsLikeOption(const std::wstring& token)
{
    return !token.empty() && (token[0] == L'-' || token[0] == L'/');
}

void CheckEntries(const CommandLine& commandLine)
{
    for (const CommandLine::Entry& entry : commandLine.Entries()) {
        const int maximum = MaximumValues(entry.letter);
        for (const auto& values : entry.occurrences) {
            if (maximum >= 0 && static_cast<int>(values.size()) > maximum) {
                std::abort();
            }
            // The tokens after an unknown option are kept as they came, blank ones too.
            for (const std::wstring& value : values) {
                std::wstring trimmed = value;
                if (StartsLikeOption(value) || (entry.letter != 0 && Trim(trimmed).empty())) {
                    std::abort();
                }
            }
        }
        std::wstring first;
        const bool hasValue = commandLine.GetValue(entry.letter, first);
        const auto& occurrence = entry.occurrences.front();
        if (hasValue != !occurrence.empty() || (hasValue && first != occurrence.front())) {
            std::abort();
        }
    }
}

}  // namespace

// The arguments come from whoever starts the program. Every token list parses to options with
// no more values than they take, none of them option-like or (for a known option) blank, and a
// message that fits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        if (CommandLine(0, nullptr).GetStatus() != CommandLine::kNoArguments) {
            std::abort();
        }
        return 0;
    }
    const std::wstring text = Utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::wstring> tokens = Split(text, std::wstring(1, L'\0'));
    std::vector<const wchar_t*> argv;
    for (const std::wstring& token : tokens) {
        argv.push_back(token.c_str());
    }
    const CommandLine commandLine(static_cast<int>(argv.size()), argv.data());
    if (commandLine.Message().size() > 127) {
        std::abort();
    }
    const bool unrecognised = commandLine.GetStatus() == CommandLine::kUnrecognisedOption;
    if (unrecognised != commandLine.Has(0) || (commandLine.GetStatus() == CommandLine::kParsed) != commandLine.Message().empty()) {
        std::abort();
    }
    CheckEntries(commandLine);
    return 0;
}
