/*
 * Checks CTVDownloadFileIO as a positional file sink: Open binds it to an offset in an existing
 * file, and Write continues from there. Failures leave an error kind and code that can be read
 * afterwards. Files are pre-filled with '.', so any byte the sink touched, and any change in size,
 * shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "peer/TVDownloadFileIO.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"

namespace {

struct DataFile {
    explicit DataFile(const std::string& name, std::size_t length)
        : systemPath(L"C:\\" + std::wstring(name.begin(), name.end())), hostPath(testsupport::TestRoot() / "c" / name)
    {
        std::ofstream(hostPath, std::ios::binary) << std::string(length, '.');
    }
    std::string Bytes() const { return testsupport::ReadFileBytes(hostPath); }

    std::wstring systemPath;
    std::filesystem::path hostPath;
};

TEST(TVDownloadFileIOTest, WritesLandAtTheOpenOffsetWithoutTruncatingOrGrowing)
{
    const DataFile data("fileio-offsets.tvdt", 2621440);
    CTVDownloadFileIO atStart;
    CTVDownloadFileIO atBlock;
    ASSERT_TRUE(atStart.Open(data.systemPath, 0));
    // Two sinks are open on the same file at once, each at its own offset.
    ASSERT_TRUE(atBlock.Open(data.systemPath, 1310720));
    EXPECT_EQ(atBlock.Write("second", 6), 6);
    EXPECT_EQ(atStart.Write("first", 5), 5);
    // Successive Writes continue where the previous one stopped, giving "first+" at offset 0.
    EXPECT_EQ(atStart.Write("+", 1), 1);
    atStart.Close();
    atBlock.Close();

    const std::string bytes = data.Bytes();
    ASSERT_EQ(bytes.size(), 2621440U);
    EXPECT_EQ(bytes.substr(0, 7), "first+.");
    // The bytes at 1310719 and 1310726 stay '.', so the block write neither spilled backward nor
    // ran past its six bytes. The unchanged size shows that Open neither truncated nor grew the
    // file.
    EXPECT_EQ(bytes.substr(1310719, 8), ".second.");
}

TEST(TVDownloadFileIOTest, FailuresKeepTheirKindAndCode)
{
    CTVDownloadFileIO sink;
    EXPECT_FALSE(sink.Open(L"C:\\missing-directory\\data.tvdt", 0));
    EXPECT_EQ(sink.LastErrorKind(), 1);
    EXPECT_EQ(sink.LastError(), 3);

    const DataFile data("fileio-closed.tvdt", 16);
    ASSERT_TRUE(sink.Open(data.systemPath, 4));
    // A successful Open sets the kind back to 0 after the earlier failure.
    EXPECT_EQ(sink.LastErrorKind(), 0);
    sink.Close();
    // A Write after Close returns -1 and records kNotOpen, and the file keeps all 16 of its '.'
    // bytes.
    EXPECT_EQ(sink.Write("x", 1), -1);
    EXPECT_EQ(sink.LastErrorKind(), 3);
    EXPECT_EQ(sink.LastError(), CTVDownloadFileIO::kNotOpen);
    EXPECT_EQ(data.Bytes(), std::string(16, '.'));
}

}  // namespace
