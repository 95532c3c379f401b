#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "peer/ArrivalDigests.h"
#include "peer/TVDownloadFileIO.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"
#include "util/FileDigests.h"

namespace {

constexpr std::size_t kChunk = 16384;

// A data file of the package's length and what the download should leave in it.
struct Download {
    Download(const std::string& name, std::size_t length)
        : systemPath(L"C:\\" + std::wstring(name.begin(), name.end())), hostPath(testsupport::TestRoot() / "c" / name)
    {
        for (std::size_t i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>((i * 7919 + i / 4093) & 0xff));
        }
        std::ofstream(hostPath, std::ios::binary) << std::string(length, '\0');
        digests = std::make_shared<ArrivalDigests>(systemPath, static_cast<std::int64_t>(length));
    }

    // Writes [from, to) of `content` through a sink of its own, chunk by chunk, as a request does.
    void Fetch(std::size_t from, std::size_t to, const std::string& content) const
    {
        CTVDownloadFileIO sink;
        ASSERT_TRUE(sink.Open(systemPath, from, digests));
        for (std::size_t at = from; at < to; at += kChunk) {
            const auto count = static_cast<std::uint32_t>(std::min(kChunk, to - at));
            ASSERT_EQ(sink.Write(content.data() + at, count), static_cast<std::int32_t>(count));
        }
        sink.Close();
    }
    void Fetch(std::size_t from, std::size_t to) const { Fetch(from, to, bytes); }

    FileDigests Expected() const { return *FileDigests::Of(systemPath); }

    std::wstring systemPath;
    std::filesystem::path hostPath;
    std::string bytes;
    std::shared_ptr<ArrivalDigests> digests;
};

TEST(ArrivalDigestsTest, BytesInOrderAheadOrFromAnEarlierRunGiveTheDigestsOfTheFile)
{
    const std::size_t mib = 1 << 20;
    Download download("arrival-order.tvdt", 11 * mib + 5);
    // An earlier run left the first MiB; another source writes its block ahead of the prefix;
    // the rest arrives in order, more than the copies may hold at once.
    {
        std::fstream file(download.hostPath, std::ios::binary | std::ios::in | std::ios::out);
        file.write(download.bytes.data(), mib);
    }
    download.digests->Written(0, mib);
    download.Fetch(9 * mib, download.bytes.size());
    download.Fetch(mib, 9 * mib);

    const auto digests = download.digests->Finish();
    ASSERT_TRUE(digests);
    ASSERT_EQ(testsupport::ReadFileBytes(download.hostPath), download.bytes);
    EXPECT_EQ(digests->md5, download.Expected().md5);
    EXPECT_EQ(digests->sha256, download.Expected().sha256);
}

TEST(ArrivalDigestsTest, BytesWrittenAgainAreHashedAsTheFileHoldsThem)
{
    // A source that failed wrote a block that the next source fetches again, differently: what
    // was hashed from the first copy does not describe the file.
    const std::size_t block = 1 << 20;
    Download download("arrival-again.tvdt", 2 * block);
    download.Fetch(0, block, std::string(block, 'x'));
    download.Fetch(0, block);
    download.Fetch(block, 2 * block);

    const auto digests = download.digests->Finish();
    ASSERT_TRUE(digests);
    EXPECT_EQ(digests->md5, download.Expected().md5);
    EXPECT_EQ(digests->sha256, download.Expected().sha256);
}

TEST(ArrivalDigestsTest, AFileNotWholeOrNotReadableHasNoDigests)
{
    Download partial("arrival-partial.tvdt", 3 * kChunk);
    partial.Fetch(0, kChunk);
    partial.Fetch(2 * kChunk, 3 * kChunk);
    EXPECT_FALSE(partial.digests->Finish());

    ArrivalDigests missing(L"C:\\arrival-missing.tvdt", 10);
    missing.Written(0, 10);
    EXPECT_FALSE(missing.Finish());
}

}  // namespace
