/*
 * Checks that FileDigests::Of returns both the MD5 and the SHA-256 of a whole file as lowercase
 * hex, and returns nothing for a missing file. It also shows that files sharing one MD5 are still
 * told apart by SHA-256. Each file is written through its host path and digested through the
 * mapped C: drive path that CDriveDirectoryTest provides.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CDrive.h"
#include "util/FileDigests.h"
#include "util/Md5.h"

namespace {

using testsupport::CDriveDirectoryTest;
using testsupport::WriteHostFile;

using FileDigestsTest = CDriveDirectoryTest;

// Bytes from hex, two digits a byte.
std::string FromHex(std::string_view hex)
{
    std::string bytes;
    // The condition i + 1 < size drops a trailing odd digit instead of reading past the end.
    // std::stoi with base 16 turns each pair into one byte, e.g. "ff" into 255.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

TEST_F(FileDigestsTest, OneReadGivesBothDigestsOfTheWholeFile)
{
    WriteHostFile(HostPath("abc"), "abc");
    const std::optional<FileDigests> abc = FileDigests::Of(SystemPath(L"abc"));
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(abc->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // A million "a" spans many reads; both digests are the published ones.
    WriteHostFile(HostPath("million"), std::string(1000000, 'a'));
    const std::optional<FileDigests> million = FileDigests::Of(SystemPath(L"million"));
    ASSERT_TRUE(million);
    EXPECT_EQ(million->md5, "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(million->sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Md5::FileHex on the same file must agree with the combined result, so the two ways of
    // getting an MD5 cannot drift apart.
    EXPECT_EQ(Md5::FileHex(SystemPath(L"million")), million->md5);

    // A missing file yields an empty optional, not digests of zero bytes.
    EXPECT_FALSE(FileDigests::Of(SystemPath(L"missing")));
}

// Two packages of the same size and MD5 (a published collision block before the same bytes)
// are told apart by SHA-256 alone.
TEST_F(FileDigestsTest, TheSha256TellsApartPackagesWithOneMd5)
{
    const std::string blockA = FromHex(
        "d131dd02c5e6eec4693d9a0698aff95c2fcab58712467eab4004583eb8fb7f8955ad340609f4b30283e488832571415a085125e8f7cdc99fd91dbdf2"
        "80373c5bd8823e3156348f5bae6dacd436c919c6dd53e2b487da03fd02396306d248cda0e99f33420f577ee8ce54b67080a80d1ec69821bcb6a88393"
        "96f9652b6ff72a70");
    const std::string blockB = FromHex(
        "d131dd02c5e6eec4693d9a0698aff95c2fcab50712467eab4004583eb8fb7f8955ad340609f4b30283e4888325f1415a085125e8f7cdc99fd91dbd72"
        "80373c5bd8823e3156348f5bae6dacd436c919c6dd53e23487da03fd02396306d248cda0e99f33420f577ee8ce54b67080280d1ec69821bcb6a88393"
        "96f965ab6ff72a70");
    // Identical bytes follow each block, so the files keep equal size, and MD5 stays equal because
    // its state after the two blocks is the same.
    const std::string payload(5000, 'p');
    WriteHostFile(HostPath("a.exe"), blockA + payload);
    WriteHostFile(HostPath("b.exe"), blockB + payload);
    const std::optional<FileDigests> a = FileDigests::Of(SystemPath(L"a.exe"));
    const std::optional<FileDigests> b = FileDigests::Of(SystemPath(L"b.exe"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->md5, b->md5);
    // SHA-256 alone separates the two files.
    EXPECT_NE(a->sha256, b->sha256);
}

}  // namespace
