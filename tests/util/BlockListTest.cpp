/*
 * Tests BlockList, a text made of a block size line followed by one SHA-256 hex line per block.
 * BlockList::Describe writes it, and Parse reads it back. Parse checks the text against an
 * expected digest and against the file size before it answers block index and block match queries.
 * Parse reports each refusal through a wide `problem` string.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/BlockList.h"
#include "util/MessageDigest.h"

namespace {

std::string Sha256Hex(std::string_view bytes)
{
    MessageDigest digest(MessageDigest::Algorithm::Sha256);
    digest.Update(bytes);
    return digest.HexDigest();
}

// Ten bytes in blocks of four: two whole blocks and a short one.
const std::string kFile = "0123456789";
// Block size 4, then one hash line per block, each ending in "\n".
const std::string kList = "4\n" + Sha256Hex("0123") + "\n" + Sha256Hex("4567") + "\n" + Sha256Hex("89") + "\n";

TEST(BlockListTest, ParsesAListThatCoversTheFileAndTellsBlocksApart)
{
    EXPECT_EQ(BlockList::Describe(kFile, 4), kList);
    std::wstring problem;
    const auto list = BlockList::Parse(kList, Sha256Hex(kList), 10, problem);
    ASSERT_TRUE(list) << problem;
    EXPECT_EQ(list->Count(), 3u);
    EXPECT_EQ(list->BlockSize(), 4);
    // Byte 9 is in block 9 / 4 = 2. That last block spans bytes 8 up to 10, cut short at the file
    // size.
    EXPECT_EQ(list->BlockAt(9), 2u);
    EXPECT_EQ(list->BlockBegin(2), 8);
    EXPECT_EQ(list->BlockEnd(2), 10);
    EXPECT_TRUE(list->Matches(0, "0123"));
    EXPECT_TRUE(list->Matches(2, "89"));
    EXPECT_FALSE(list->Matches(1, "0123"));
    EXPECT_FALSE(list->Matches(1, "4568"));
    // Index 3 is past the last block, so nothing matches there.
    EXPECT_FALSE(list->Matches(3, "89"));

    // Upper-case hex, "\r\n" line ends and no "\n" after the last line read the same.
    std::string windows = kList;
    // Inserts '\r' before each '\n'. `at + 2` steps past both the inserted '\r' and the '\n'.
    for (std::size_t at = windows.find('\n'); at != std::string::npos; at = windows.find('\n', at + 2)) {
        windows.insert(at, "\r");
    }
    // Drops the final "\r\n".
    windows.pop_back();
    windows.pop_back();
    for (char& c : windows) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The rewritten text no longer has kList's digest, but it still parses here because no
    // expected digest is given.
    const auto fromWindows = BlockList::Parse(windows, "", 10, problem);
    ASSERT_TRUE(fromWindows) << problem;
    EXPECT_TRUE(fromWindows->Matches(2, "89"));
}

TEST(BlockListTest, RefusesAListThatIsNotTheSignedOneOrDoesNotCoverTheFile)
{
    const struct {
        std::string text;
        std::string expectedSha256;
        std::int64_t fileSize;
        std::wstring problem;
    } cases[] = {
        {kList, Sha256Hex(kList + " "), 10, L"the block list does not match BlockListSha256"},
        {kList, "", 13, L"the block list names 3 blocks where Size needs 4"},
        {kList, "", 8, L"the block list names 3 blocks where Size needs 2"},
        {"", "", 10, L"the block list does not start with a block size"},
        {"4x\n", "", 10, L"the block list does not start with a block size"},
        {"0\n", "", 10, L"the block list's block size 0 is not from 1 byte to 64 MiB"},
        {"4\n" + Sha256Hex("0123") + "\nnot a hash\n" + Sha256Hex("89") + "\n", "", 10,
         L"line 3 of the block list is not a SHA-256"},
        {"4\n" + Sha256Hex("0123").substr(1) + "\n", "", 4, L"line 2 of the block list is not a SHA-256"},
        {std::string(BlockList::kMaxTextSize + 1, '1'), "", 10, L"the block list is larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        std::wstring problem;
        EXPECT_FALSE(BlockList::Parse(c.text, c.expectedSha256, c.fileSize, problem)) << c.text.substr(0, 80);
        EXPECT_EQ(problem, c.problem) << c.text.substr(0, 80);
    }
}

}  // namespace
