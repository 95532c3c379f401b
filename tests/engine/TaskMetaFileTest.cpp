/*
 * Tests CTaskMetaFile, the resume record kept beside a download's data file. Compose fills a
 * ProtoValue record from a State, and Save writes it out, going by way of a backup file that is
 * gone after a successful save. Load accepts the file only if it holds a complete record for the
 * given hash and size; otherwise it sorts the file into a result kind and clears the record.
 * ReadState and DownloadedSize then read the accepted record back. Each test addresses the file by
 * a Windows C: path and checks the same file on the host under testsupport::TestRoot() / "c".
 */
#include "engine/TaskMetaFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ProtoValueSerializer.h"
#include "support/TestHome.h"
#include "util/FileUtils.h"

namespace {

namespace fs = std::filesystem;

// The last byte index, 5242879, is where the second gap of StoppedTaskState ends.
constexpr std::int64_t kFileSize = 5242880;
const std::wstring kHash = L"0123456789abcdef0123456789abcdef";

// Builds the string from int values, so expected encodings can hold zero bytes that a string
// literal would end at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const fs::path& path, const std::string& bytes)
{
    // Truncating makes each write replace the whole file, even when the new content is shorter.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

CTaskMetaFile::State StoppedTaskState()
{
    CTaskMetaFile::State state;
    state.carriedTimeMs = 61000;
    state.fileHash = kHash;
    state.fileSize = kFileSize;
    state.dataFileTime = 1700000000;
    // Two gaps: the first 100 bytes, and everything from 1310720 to the last byte.
    state.missing = {{0, 99}, {1310720, 5242879}};
    state.p2pBytes = 0;
    return state;
}

// A meta file in a directory of its own on the C: drive, seen both ways.
class TaskMetaFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A directory per test name keeps one test's files from affecting another's.
        hostDir = testsupport::TestRoot() / "c" / "meta" / name;
        fs::create_directories(hostDir);
        // metaPath and hostMeta name the same file. The backup takes the meta name plus ".mbk".
        metaPath = L"C:\\meta\\" + std::wstring(name.begin(), name.end()) + L"\\tvinstaller.exe.tvdt.tvmt";
        hostMeta = hostDir / "tvinstaller.exe.tvdt.tvmt";
        hostBackup = hostDir / "tvinstaller.exe.tvdt.tvmt.mbk";
    }

    // Saves `state` with a task log part the way the task does.
    bool SaveState(CTaskMetaFile& meta, const CTaskMetaFile::State& state)
    {
        meta.Compose(state);
        // The log record is added after Compose and before Save, as one entry of the "log"/"tl"
        // array.
        meta.Record()[L"log"][L"tl"].append(ProtoValue(L"[2026-12-13 01:00:00] [任务状态] 开始下载:http://x/"));
        return meta.Save();
    }

    fs::path hostDir;
    std::wstring metaPath;
    fs::path hostMeta;
    fs::path hostBackup;
};

TEST_F(TaskMetaFileTest, RecordIsWrittenByteForByteWithItsKeysInOrder)
{
    CTaskMetaFile meta;
    // There is no file yet, so LoadFile fails, yet the later Save still writes to this path.
    EXPECT_FALSE(meta.LoadFile(metaPath));
    CTaskMetaFile::State state;
    state.carriedTimeMs = 5;
    state.fileHash = L"ab";
    state.fileSize = 10;
    state.dataFileTime = 7;
    state.missing = {{0, 9}};
    meta.Compose(state);
    ASSERT_TRUE(meta.Save());

    const std::string expected = Bytes({
        0x06, 0x06,                                                  // object of six entries
        0x04, 'c', 0, 't', 0, 0x01, 0x05,                            // "ct": 5
        0x04, 'f', 0, 'h', 0, 0x04, 0x04, 'a', 0, 'b', 0,            // "fh": "ab"
        0x04, 'f', 0, 's', 0, 0x01, 0x0A,                            // "fs": 10
        0x04, 'f', 0, 't', 0, 0x01, 0x07,                            // "ft": 7
        0x04, 'g', 0, 'l', 0, 0x05, 0x01, 0x06, 0x02,                // "gl": [{ two entries
        0x06, 'e', 0, 'n', 0, 'd', 0, 0x01, 0x09,                    //   "end": 9
        0x0A, 's', 0, 't', 0, 'a', 0, 'r', 0, 't', 0, 0x01, 0x00,    //   "start": 0 }]
        0x04, 'p', 0, 's', 0, 0x01, 0x00,                            // "ps": 0
    });
    EXPECT_EQ(ReadHostFile(hostMeta), expected);
    // A successful save leaves no backup behind.
    EXPECT_FALSE(fs::exists(hostBackup));
}

TEST_F(TaskMetaFileTest, StoppedTaskRoundTripsThroughTheFile)
{
    CTaskMetaFile saved;
    saved.LoadFile(metaPath);
    CTaskMetaFile::State state = StoppedTaskState();
    state.usedCdn = true;
    ASSERT_TRUE(SaveState(saved, state));

    ProtoValue parsed;
    ASSERT_TRUE(ParseProtoValue(parsed, ReadHostFile(hostMeta)));
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : parsed.entries()) {
        keys.push_back(key);
    }
    // is_cdn appears only because usedCdn is set here (the complete-record test shows it absent
    // otherwise), and "log" comes from SaveState.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"ct", L"fh", L"fs", L"ft", L"gl", L"is_cdn", L"log", L"ps"}));
    ASSERT_EQ(parsed.get(L"gl").size(), 2u);
    EXPECT_EQ(parsed.get(L"gl").elements()[1].get(L"start").integer(), 1310720);

    CTaskMetaFile loaded;
    ASSERT_EQ(loaded.Load(metaPath, kHash, kFileSize), CTaskMetaFile::LoadResult::kResumable);
    const CTaskMetaFile::State read = loaded.ReadState();
    EXPECT_EQ(read.missing, state.missing);
    EXPECT_EQ(read.carriedTimeMs, 61000);
    EXPECT_EQ(read.dataFileTime, 1700000000);
    EXPECT_TRUE(read.usedCdn);
    EXPECT_EQ(loaded.Record().get(L"log").get(L"tl").size(), 1u);
    // The downloaded size is the file size minus the gap bytes: 5242880 - 100 - 3932160 = 1310620.
    EXPECT_EQ(loaded.DownloadedSize(), kFileSize - 100 - (5242879 - 1310720 + 1));
}

TEST_F(TaskMetaFileTest, CompleteRecordHasNoGapListAndCountsTheWholeFile)
{
    CTaskMetaFile meta;
    meta.LoadFile(metaPath);
    CTaskMetaFile::State state = StoppedTaskState();
    state.missing.clear();
    ASSERT_TRUE(SaveState(meta, state));

    CTaskMetaFile loaded;
    ASSERT_EQ(loaded.Load(metaPath, kHash, kFileSize), CTaskMetaFile::LoadResult::kResumable);
    // With no gaps the "gl" key is left out, and Load still treats the record as resumable and
    // complete.
    EXPECT_FALSE(loaded.Record().has(L"gl"));
    EXPECT_FALSE(loaded.Record().has(L"is_cdn"));
    EXPECT_TRUE(loaded.ReadState().missing.empty());
    EXPECT_EQ(loaded.DownloadedSize(), kFileSize);
}

// Only a complete record of this very file is resume data; everything else starts afresh.
TEST_F(TaskMetaFileTest, OnlyACompleteRecordOfThisFileIsResumeData)
{
    CTaskMetaFile writer;
    writer.LoadFile(metaPath);
    ASSERT_TRUE(SaveState(writer, StoppedTaskState()));
    const std::string good = ReadHostFile(hostMeta);

    ProtoValue badGaps;
    ParseProtoValue(badGaps, good);
    // An end equal to the file size is one byte past the last index, so the record no longer fits
    // the file.
    badGaps[L"gl"][0][L"end"] = kFileSize;  // past the end of the file
    std::string beyondEnd;
    SerializeProtoValue(badGaps, beyondEnd);
    // "gl" is present but is an integer rather than a list.
    badGaps[L"gl"] = 3;
    std::string gapsNoList;
    SerializeProtoValue(badGaps, gapsNoList);

    using Result = CTaskMetaFile::LoadResult;
    const struct {
        const char* name;
        std::string content;
        std::wstring hash;
        std::int64_t size;
        Result expected;
    } cases[] = {
        {"this file", good, kHash, kFileSize, Result::kResumable},
        {"stale backup tail after the record", good + "\x06\x09garbage", kHash, kFileSize, Result::kResumable},
        {"another file's hash", good, L"ffffffffffffffffffffffffffffffff", kFileSize, Result::kOtherFile},
        {"another file's size", good, kHash, kFileSize + 1, Result::kOtherFile},
        {"no record at all", "\x07", kHash, kFileSize, Result::kMalformed},
        // Cut inside "log": the reader keeps what it read, so only the missing "ps" shows it.
        {"record cut short", good.substr(0, good.size() - 20), kHash, kFileSize, Result::kMalformed},
        {"a bare integer", Bytes({0x01, 0x05}), kHash, kFileSize, Result::kMalformed},
        {"gap beyond the end", beyondEnd, kHash, kFileSize, Result::kMalformed},
        {"gap list no list", gapsNoList, kHash, kFileSize, Result::kMalformed},
        {"empty file", "", kHash, kFileSize, Result::kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHostFile(hostMeta, c.content);
        CTaskMetaFile meta;
        EXPECT_EQ(meta.Load(metaPath, c.hash, c.size), c.expected);
        // For every result other than kResumable the record is reset to null and the gap list is
        // empty, so nothing from a rejected file is left to read.
        if (c.expected != Result::kResumable) {
            EXPECT_EQ(meta.Record().type(), ProtoValue::kNull);
            EXPECT_TRUE(meta.ReadState().missing.empty());
        }
    }
    fs::remove(hostMeta);
    CTaskMetaFile meta;
    // A missing file gives kNoFile, which is distinct from kEmpty for a zero-length file. The
    // error kind and code of the failed open are kept.
    EXPECT_EQ(meta.Load(metaPath, kHash, kFileSize), Result::kNoFile);
    EXPECT_EQ(meta.LastErrorKind(), 1);
    EXPECT_EQ(meta.LastError(), 2);
}

// A save that cannot write its backup leaves the previous record as the meta file; the next
// save that can write replaces it and leaves no backup behind.
TEST_F(TaskMetaFileTest, FailedSaveKeepsThePreviousRecord)
{
    CTaskMetaFile meta;
    meta.LoadFile(metaPath);
    ASSERT_TRUE(SaveState(meta, StoppedTaskState()));
    const std::string previous = ReadHostFile(hostMeta);
    CTaskMetaFile::State later = StoppedTaskState();
    later.missing = {{1310720, 5242879}};

    // A link planted at the backup's name is refused, never written through (here to a full
    // disk); opening fails on a directory in the way.
    fs::create_symlink("/dev/full", hostBackup);
    EXPECT_FALSE(SaveState(meta, later));
    EXPECT_EQ(meta.LastError(), 1921);
    EXPECT_EQ(ReadHostFile(hostMeta), previous);
    fs::remove(hostBackup);
    // A directory at the backup name also makes the save fail and keeps the previous record.
    fs::create_directory(hostBackup);
    EXPECT_FALSE(SaveState(meta, later));
    EXPECT_EQ(ReadHostFile(hostMeta), previous);

    CTaskMetaFile reader;
    // A fresh reader still loads the state from before the failed saves.
    ASSERT_EQ(reader.Load(metaPath, kHash, kFileSize), CTaskMetaFile::LoadResult::kResumable);
    EXPECT_EQ(reader.ReadState().missing, StoppedTaskState().missing);

    fs::remove(hostBackup);
    // Once the backup name is free, the same object saves the later state and leaves no backup.
    // Loading again on the same reader picks up the new gaps.
    ASSERT_TRUE(SaveState(meta, later));
    EXPECT_FALSE(fs::exists(hostBackup));
    ASSERT_EQ(reader.Load(metaPath, kHash, kFileSize), CTaskMetaFile::LoadResult::kResumable);
    EXPECT_EQ(reader.ReadState().missing, later.missing);
}

TEST_F(TaskMetaFileTest, SaveOfAnEmptyRecordWritesNothingAndDeleteRemovesBothFiles)
{
    CTaskMetaFile meta;
    meta.LoadFile(metaPath);
    // Nothing has been composed yet, so Save refuses and no file is created.
    EXPECT_FALSE(meta.Save());
    EXPECT_FALSE(fs::exists(hostMeta));

    ASSERT_TRUE(SaveState(meta, StoppedTaskState()));
    // A stray backup is planted so Delete is seen removing both files.
    WriteHostFile(hostBackup, "left by a crash");
    meta.Delete();
    EXPECT_FALSE(fs::exists(hostMeta));
    EXPECT_FALSE(fs::exists(hostBackup));
}

}  // namespace
