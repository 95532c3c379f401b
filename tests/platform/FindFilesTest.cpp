/*
 * Checks the wildcard matcher and the directory listing built on it. MatchesWildcard is exercised
 * row by row, then FindFiles lists files written on the host under the C: drive, and an empty
 * result is checked together with the reason it leaves in GetLastError. The expectations fix three
 * rules: matching ignores case, "*.*" also matches names without a dot, and entries come back in
 * the order A.TVDT, b.tvdt, c.txt, sub.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CDrive.h"
#include "platform/FindFiles.h"
#include "platform/LastError.h"

namespace platform {
namespace {

using testsupport::CDriveHost;
using testsupport::WriteHostFile;

TEST(FindFilesTest, WildcardMatching)
{
    // Each row pairs a name with a pattern. The rows cover case, an extra trailing extension,
    // "*.*" on a dotless name, the empty name, "?" needing exactly one character, and "*" having
    // to skip past a first "bc" in "abcbc".
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    } cases[] = {
        {L"a.tvdt", L"*.tvdt", true},   {L"A.TVDT", L"*.tvdt", true},  {L"a.tvdt.tvmt", L"*.tvdt", false},
        {L"noext", L"*.*", true},       {L"noext", L"*", true},        {L"", L"*", true},
        {L"abc", L"a?c", true},         {L"ac", L"a?c", false},        {L"abcbc", L"a*bc", true},
        {L"abcbd", L"a*bc", false},     {L"mini_1.vnelog", L"mini_*.vnelog", true},
        {L"name", L"name", true},       {L"name", L"nam", false},
    };
    for (const auto& c : cases) {
        // The streamed name and pattern identify which row failed.
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(FindFilesTest, ListsMatchingEntriesWithTheirFacts)
{
    // The host directory behind C:\find, so files written there appear under that system path.
    const auto host = CDriveHost("find");
    std::filesystem::create_directories(host / "sub");
    WriteHostFile(host / "b.tvdt", "12345");
    WriteHostFile(host / "A.TVDT", "");
    WriteHostFile(host / "c.txt", "1");

    // "*.*" lists all four entries, the subdirectory included. Index 2 is c.txt, which is checked
    // here only through the count.
    const auto all = FindFiles(L"C:\\find\\*.*");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, L"A.TVDT");
    EXPECT_EQ(all[1].name, L"b.tvdt");
    // The size field carries the byte count: "12345" is five bytes.
    EXPECT_EQ(all[1].info.size, 5u);
    EXPECT_EQ(all[3].name, L"sub");
    EXPECT_TRUE(all[3].info.IsDirectory());
    EXPECT_FALSE(all[1].info.IsDirectory());

    // Forward slashes work as separators. "*.tvdt" picks up both data files whatever their case,
    // in the same order as the full listing.
    const auto data = FindFiles(L"C:/find/*.tvdt");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].name, L"b.tvdt");

    // A pattern without wildcards returns just the named file, with its one byte.
    const auto exact = FindFiles(L"C:\\find\\c.txt");
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].info.size, 1u);
}

TEST(FindFilesTest, NothingFound)
{
    // Only the empty directory is created. C:\missing stays absent, and that difference is what
    // separates the two error codes.
    std::filesystem::create_directories(CDriveHost("empty"));
    // An existing directory with no match gives kErrorFileNotFound. A missing directory, an
    // unmapped drive letter or a bare pattern with no drive gives kErrorPathNotFound.
    const struct {
        const wchar_t* pattern;
        ErrorCode error;
    } cases[] = {
        {L"C:\\empty\\*", kErrorFileNotFound},
        {L"C:\\empty\\x.txt", kErrorFileNotFound},
        {L"C:\\missing\\*", kErrorPathNotFound},
        {L"Q:\\*", kErrorPathNotFound},
        {L"*", kErrorPathNotFound},
    };
    for (const auto& c : cases) {
        // Resetting first proves that FindFiles sets the code itself, so a stale code from an
        // earlier row cannot pass.
        SetLastError(kErrorSuccess);
        EXPECT_TRUE(FindFiles(c.pattern).empty()) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

}  // namespace
}  // namespace platform
