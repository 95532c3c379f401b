/*
 * Checks the block list that the signed configuration names, and the "lie" switch that changes a
 * source's bytes while keeping its status and length. Differences compares a fetched body with the
 * matching slice of the package, byte by byte.
 */
#include "CurlFetch.h"
#include "DeploymentTest.h"

#include "deployment/SourceFaults.h"
#include "util/BlockList.h"

#include <json/reader.h>

#include <stdexcept>

namespace toolstests {
namespace {

using LyingSourceTest = DeploymentTest;

// 1,310,720 bytes, the block size that BlockList must report for this package.
constexpr std::uint64_t kBlock = 1310720;

// The count of bytes in `lie` that differ from the same bytes of `truth`, and the first one.
std::pair<std::size_t, std::size_t> Differences(const std::string& truth, const std::string& lie)
{
    std::size_t count = 0;
    std::size_t first = std::string::npos;
    for (std::size_t i = 0; i < lie.size(); ++i) {
        // Indexes truth at the positions of lie, so callers pass slices of equal length.
        if (truth[i] != lie[i]) {
            first = std::min(first, i);
            ++count;
        }
    }
    return {count, first};
}

TEST_F(LyingSourceTest, TheSignedConfigurationNamesTheBlockListEverySourceServes)
{
    const auto& info = deployment.Info();
    EXPECT_NE(info.configText.find("BlockList=" + SourceUrl("update", "/tvinstaller.blocks") + "\r\n"),
              std::string::npos);
    EXPECT_NE(info.configText.find("BlockListSha256=" + info.blockListSha256 + "\r\n"), std::string::npos);
    // Each of these sources must serve a list that parses with the hash from the configuration and
    // the package size. Every block of the package must match its entry.
    for (const char* source : {"download", "mirror1", "cdn"}) {
        const auto answer = Fetch({.url = SourceUrl(source, "/tvinstaller.blocks")});
        ASSERT_EQ(answer.status, 200);
        std::wstring problem;
        const auto list = BlockList::Parse(answer.body, info.blockListSha256,
                                           static_cast<std::int64_t>(package.size()), problem);
        ASSERT_TRUE(list) << source;
        EXPECT_EQ(list->BlockSize(), static_cast<std::int64_t>(kBlock));
        for (std::size_t block = 0; block < list->Count(); ++block) {
            // substr stops at the end of the package, so the last block is checked at its shorter
            // length.
            EXPECT_TRUE(list->Matches(block, std::string_view(package).substr(block * kBlock, kBlock))) << block;
        }
    }
}

TEST_F(LyingSourceTest, ALyingSourceKeepsStatusAndLengthsButNotTheBytes)
{
    ASSERT_GT(package.size(), 2 * kBlock);
    deployment.SetSwitch("mirror1", R"({"lie": {"from": 1400000}})");
    const auto from = Fetch({.url = SourceUrl("mirror1"), .range = "1000000-1999999"});
    EXPECT_EQ(from.status, 206);
    // The range covers bytes 1,000,000 to 1,999,999. Lying from 1,400,000 leaves 400,000 honest
    // bytes followed by 600,000 altered ones, so the count is 600,000 and the first difference is
    // at index 400,000 of the body.
    ASSERT_EQ(from.body.size(), 1000000u);
    // Inverted bytes: every byte from the offset on differs, none before it.
    EXPECT_EQ(Differences(package.substr(1000000, 1000000), from.body), std::make_pair(600000ul, 400000ul));

    deployment.SetSwitch("mirror1", R"({"lie": {"every": 2}})");
    const auto every = Fetch({.url = SourceUrl("mirror1")});
    EXPECT_EQ(every.status, 200);
    ASSERT_EQ(every.body.size(), package.size());
    for (std::size_t block = 0; block * kBlock < package.size(); ++block) {
        const auto [count, first] = Differences(package.substr(block * kBlock, kBlock), every.body.substr(block * kBlock, kBlock));
        // With every set to 2, odd-numbered blocks come back altered and even ones, block 0
        // included, match.
        EXPECT_EQ(count != 0, block % 2 == 1) << block;
    }
    // The other sources stay honest.
    EXPECT_TRUE(Fetch({.url = SourceUrl("download")}).body == package);

    Json::Value both;
    ASSERT_TRUE(Json::Reader().parse(R"({"lie": {"from": 1, "every": 2}})", both));
    // from and every together are rejected by FromJson with invalid_argument.
    EXPECT_THROW(deployment::SourceFaults::FromJson(both), std::invalid_argument);
    Json::Value roundTrip;
    ASSERT_TRUE(Json::Reader().parse(R"({"lie": {"every": 3}})", roundTrip));
    EXPECT_EQ(deployment::SourceFaults::FromJson(roundTrip).ToJson()["lie"]["every"].asUInt64(), 3u);
}

}  // namespace
}  // namespace toolstests
