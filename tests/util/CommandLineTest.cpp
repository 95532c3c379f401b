/*
 * Tests CommandLine, which turns a wide argument vector into entries keyed by option letter. Each
 * entry holds one value list per time the option appears, and the parse also sets a status and a
 * message. Long and short spellings share a letter: for example, --id and -i both map to 'i'.
 * Values are read back through Entries, Has and GetValue. An error status stops parsing at the
 * token that caused it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/CommandLine.h"

namespace {

using Values = std::vector<std::wstring>;
using Occurrences = std::vector<Values>;

CommandLine Parse(std::vector<const wchar_t*> arguments)
{
    // Supplies a program name first, as a real argument vector has one.
    arguments.insert(arguments.begin(), L"vnminiinstall.exe");
    return CommandLine(static_cast<int>(arguments.size()), arguments.data());
}

const CommandLine::Entry* EntryOf(const CommandLine& line, wchar_t letter)
{
    for (const auto& entry : line.Entries()) {
        if (entry.letter == letter) {
            return &entry;
        }
    }
    return nullptr;
}

TEST(CommandLineTest, NothingBeyondTheProgramName)
{
    const CommandLine line = Parse({});
    EXPECT_TRUE(line.Entries().empty());
    EXPECT_EQ(line.GetStatus(), CommandLine::kParsed);
    EXPECT_EQ(line.Message(), L"");
}

TEST(CommandLineTest, NoArgumentVector)
{
    const CommandLine line(0, nullptr);
    EXPECT_EQ(line.GetStatus(), CommandLine::kNoArguments);
    EXPECT_EQ(line.Message(), L"no args were found");
}

TEST(CommandLineTest, OptionsWithAndWithoutValues)
{
    const CommandLine line = Parse({L"-h", L"-p", L"D:\\Games", L"--id", L"1001", L"-v"});
    EXPECT_EQ(line.GetStatus(), CommandLine::kParsed);
    ASSERT_EQ(line.Entries().size(), 4u);
    EXPECT_EQ(line.Entries()[0].letter, L'h');
    // An option given without values still gets one empty occurrence.
    EXPECT_EQ(line.Entries()[0].occurrences, (Occurrences{{}}));
    EXPECT_EQ(line.Entries()[1].letter, L'p');
    EXPECT_EQ(line.Entries()[1].occurrences, (Occurrences{{L"D:\\Games"}}));

    std::wstring value = L"untouched";
    EXPECT_TRUE(line.GetValue(L'i', value));
    EXPECT_EQ(value, L"1001");
    EXPECT_TRUE(line.Has(L'v'));
    EXPECT_FALSE(line.GetValue(L'h', value));
    EXPECT_FALSE(line.GetValue(L'r', value));
    EXPECT_FALSE(line.Has(L'r'));
    EXPECT_EQ(value, L"1001");
}

TEST(CommandLineTest, MissingValueStopsParsing)
{
    const CommandLine line = Parse({L"-h", L"--id", L"-p", L"D:\\Games"});
    EXPECT_EQ(line.GetStatus(), CommandLine::kWrongValueCount);
    // --id takes exactly one value. "-p" is not taken as that value, so parsing stops with this
    // message.
    EXPECT_EQ(line.Message(), L"--id requires at least 1 and at most 1 args, yours: 0");
    // Entries parsed before the error are kept, and nothing after it is.
    EXPECT_TRUE(line.Has(L'h'));
    EXPECT_FALSE(line.Has(L'i'));
    EXPECT_FALSE(line.Has(L'p'));
}

TEST(CommandLineTest, UnknownOptionKeepsWhatFollowsUnderLetterZero)
{
    const CommandLine line = Parse({L"-h", L"-x", L"a", L"b", L"-p", L"D:\\Games"});
    EXPECT_EQ(line.GetStatus(), CommandLine::kUnrecognisedOption);
    EXPECT_EQ(line.Message(), L"unrecognized option -x");
    ASSERT_NE(EntryOf(line, 0), nullptr);
    // The tokens after the unknown option are kept under letter 0, and parsing ends there.
    EXPECT_EQ(EntryOf(line, 0)->occurrences, (Occurrences{{L"a", L"b"}}));
    EXPECT_FALSE(line.Has(L'p'));

    const CommandLine caseSensitive = Parse({L"--ID", L"5"});
    EXPECT_EQ(caseSensitive.Message(), L"unrecognized option --ID");

    const std::wstring longToken = L"--" + std::wstring(300, L'z');
    const CommandLine longOption = Parse({longToken.c_str()});
    // A 302-character option gives a message cut to 127 characters.
    EXPECT_EQ(longOption.Message().size(), 127u);
}

TEST(CommandLineTest, StrayTokensGoToNone)
{
    const CommandLine line = Parse({L"first", L"second", L"-h"});
    const CommandLine::Entry* none = EntryOf(line, L'n');
    ASSERT_NE(none, nullptr);
    // Each stray token becomes its own occurrence under 'n'.
    EXPECT_EQ(none->occurrences, (Occurrences{{L"first"}, {L"second"}}));
    EXPECT_TRUE(line.Has(L'h'));

    const CommandLine slashed = Parse({L"/S", L"value", L"-", L"--"});
    EXPECT_EQ(slashed.GetStatus(), CommandLine::kParsed);
    // "/S" is not kept as a value, while "-" and "--" each add an empty occurrence under 'n'.
    EXPECT_EQ(EntryOf(slashed, L'n')->occurrences, (Occurrences{{L"value"}, {}, {}}));
}

TEST(CommandLineTest, BlankTokensAreSkippedAndShortOptionsReadOneLetter)
{
    // The all-blank token is skipped, but a value keeps its own surrounding blanks. "-idfoo" reads
    // as -i, with the rest of the token ignored.
    const CommandLine line = Parse({L"-p", L"   ", L" D:\\My Games ", L"-idfoo", L"77"});
    EXPECT_EQ(line.GetStatus(), CommandLine::kParsed);
    std::wstring value;
    EXPECT_TRUE(line.GetValue(L'p', value));
    EXPECT_EQ(value, L" D:\\My Games ");
    EXPECT_TRUE(line.GetValue(L'i', value));
    EXPECT_EQ(value, L"77");
}

TEST(CommandLineTest, FirstElementThatLooksLikeAnOptionIsParsed)
{
    const wchar_t* arguments[] = {L"-r", L"C:\\run.exe"};
    // Without a program name, a first element that looks like an option is parsed instead of
    // skipped.
    const CommandLine line(2, arguments);
    std::wstring value;
    EXPECT_TRUE(line.GetValue(L'r', value));
    EXPECT_EQ(value, L"C:\\run.exe");
}

TEST(CommandLineTest, RepeatedOptionAddsOccurrences)
{
    const CommandLine line = Parse({L"-p", L"A", L"--path", L"B"});
    EXPECT_EQ(EntryOf(line, L'p')->occurrences, (Occurrences{{L"A"}, {L"B"}}));
    std::wstring value;
    EXPECT_TRUE(line.GetValue(L'p', value));
    // GetValue returns the first occurrence's value.
    EXPECT_EQ(value, L"A");
}

}  // namespace
