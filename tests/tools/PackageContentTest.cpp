/*
 * Tests PackageContent, which serves an executable padded to a requested size as one stream.
 * Collect gathers bytes through repeated View calls, and the results are compared with the file
 * that WriteTo produces and with its MD5.
 */
#include "deployment/Md5.h"
#include "deployment/PackageContent.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using deployment::PackageContent;

std::string Collect(const PackageContent& content, std::uint64_t offset, std::size_t length)
{
    std::string bytes;
    // View may return fewer bytes than asked, hence the loop. An empty view ends it, so reading
    // past the end returns fewer bytes than length.
    while (bytes.size() < length) {
        const auto view = content.View(offset + bytes.size(), length - bytes.size());
        if (view.empty()) {
            break;
        }
        bytes += view;
    }
    return bytes;
}

TEST(PackageContentTest, PadsTheExecutableWithAPatternThatDiffersBetweenBlocks)
{
    const auto executable = testsupport::TestRoot() / "small.exe";
    std::ofstream(executable, std::ios::binary) << "\x7f"
                                                   "ELF real bytes";
    // 9 MiB plus 17 bytes, so the size is a multiple of none of the block sizes checked below.
    const std::uint64_t size = 9 * 1024 * 1024 + 17;
    const PackageContent content(executable, size);
    const auto written = testsupport::TestRoot() / "padded.exe";
    content.WriteTo(written);

    const auto bytes = testsupport::ReadFileBytes(written);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_EQ(content.Size(), size);
    EXPECT_TRUE(
        bytes.starts_with("\x7f"
                          "ELF real bytes"));
    EXPECT_EQ(content.Md5(), deployment::Md5::Hex(bytes));
    // Views across the end of the real bytes and across the pattern's period read the same
    // bytes as the file.
    for (const std::uint64_t offset :
         {std::uint64_t(0), std::uint64_t(10), std::uint64_t(1048570), std::uint64_t(2097140), size - 5000}) {
        // The offsets straddle the end of the real bytes, the 1 MiB and 2 MiB marks and the end of
        // the content.
        EXPECT_TRUE(Collect(content, offset, 5000) == bytes.substr(offset, 5000)) << offset;
    }
    // The same 4096 bytes one block later must differ for 1 MiB, 1,310,720-byte and 4 MiB blocks,
    // so the padding never makes two blocks look identical.
    for (const std::uint64_t blockSize : {std::uint64_t(1) << 20, std::uint64_t(1310720), std::uint64_t(4) << 20}) {
        EXPECT_NE(bytes.substr(100, 4096), bytes.substr(100 + blockSize, 4096)) << blockSize;
    }
}

TEST(PackageContentTest, AZeroSizeServesTheExecutableAsItIs)
{
    const auto executable = testsupport::TestRoot() / "unpadded.exe";
    std::ofstream(executable, std::ios::binary) << "abc";
    // A size of 0 means no padding, so Size is just the three bytes written, and the MD5 is taken
    // over them alone.
    const PackageContent content(executable, 0);
    EXPECT_EQ(content.Size(), 3u);
    EXPECT_EQ(content.Md5(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
