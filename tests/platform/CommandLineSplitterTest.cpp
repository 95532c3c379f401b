/*
 * Checks SplitCommandLine against a table of command lines and the argument vectors each must
 * yield, covering quoting, backslash runs, runs of blanks and tabs, and empty input.
 */
#include <gtest/gtest.h>

#include "platform/CommandLineSplitter.h"

namespace platform {
namespace {

using Arguments = std::vector<std::wstring>;

// Backslashes are literal unless a quote follows them. In a\\\"b each pair gives one backslash and
// the odd one escapes the quote, giving a\"b. Four before a quote give two, and the quote then
// opens quoting. Inside quotes a doubled quote gives one literal quote.
TEST(CommandLineSplitterTest, FollowsTheQuoteAndBackslashRules)
{
    const struct {
        const wchar_t* commandLine;
        Arguments expected;
    } cases[] = {
        {LR"(C:\x\tvinstaller.exe /S "/unpack=D:\Games\TovikVarnel" /launch=off)",
         {LR"(C:\x\tvinstaller.exe)", L"/S", LR"(/unpack=D:\Games\TovikVarnel)", L"/launch=off"}},
        {LR"("C:\Program Files\x\\y.exe" -i "42" -d)", {LR"(C:\Program Files\x\\y.exe)", L"-i", L"42", L"-d"}},
        {LR"(C:\a" b"\c.exe arg)", {LR"(C:\a b\c.exe)", L"arg"}},
        {LR"(p a\\\"b)", {L"p", LR"(a\"b)"}},
        {LR"(p a\\\\"b c")", {L"p", LR"(a\\b c)"}},
        {LR"(p a\\b c\)", {L"p", LR"(a\\b)", LR"(c\)"}},
        {LR"(p "D:\Games\" next)", {L"p", LR"(D:\Games" next)"}},
        {LR"(p "ab""c" d)", {L"p", LR"(ab"c)", L"d"}},
        {LR"(p "a"b"c d" "" e)", {L"p", L"abc d", L"", L"e"}},
        {L"  p\t a  \t b  ", {L"p", L"a", L"b"}},
        {L"", {}},
        {L"   ", {}},
    };
    for (const auto& c : cases) {
        // The streamed length tells which table entry failed.
        EXPECT_EQ(SplitCommandLine(c.commandLine), c.expected) << std::wstring(c.commandLine).size();
    }
}

}  // namespace
}  // namespace platform
