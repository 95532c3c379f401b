#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's options, parsed once at start-up. Values that follow no option are kept
// under the letter 'n'; the tokens after an unknown option are kept under the letter 0.
class CommandLine {
public:
    enum Status : std::int32_t { kParsed = 0, kWrongValueCount = 1, kUnrecognisedOption = 2, kNoArguments = 3 };

    struct Entry {
        wchar_t letter = 0;
        std::vector<std::vector<std::wstring>> occurrences;
    };

    CommandLine(int argc, const wchar_t* const* argv);

    bool Has(wchar_t letter) const;
    bool GetValue(wchar_t letter, std::wstring& out) const;

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::wstring& Message() const { return message_; }
    Status GetStatus() const { return status_; }

private:
    void Parse(const std::vector<std::wstring>& tokens, std::size_t index);
    void Store(wchar_t letter, std::vector<std::wstring> values);
    void Fail(Status status, std::wstring message);
    const Entry* Find(wchar_t letter) const;

    std::vector<Entry> entries_;
    std::wstring message_;
    Status status_ = kParsed;
};
