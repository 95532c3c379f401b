/*
 * Exercises CDownloadTaskQueue, the process-wide list of download tasks, through the EngineTest
 * fixture and its local deployment. The cases cover engine start and stop through DAInit and
 * DAUninit, and the refusal of a duplicate path or a non-positive size. They also cover a final
 * file that is already present, stale data and meta files from earlier runs, and resuming after a
 * cancel. Tasks are added through the fixture's Add and then observed through the completion
 * callback, the files under HostPath, and the range requests the deployment logged.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/DownloadEngine.h"
#include "engine/DownloadTask.h"
#include "engine/DownloadTaskQueue.h"
#include "engine/TaskMetaFile.h"
#include "peer/DAEventCenter.h"
#include "peer/HttpDownloadPeer.h"

namespace enginetests {
namespace {

using DownloadTaskQueueTest = EngineTest;

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next step reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(DownloadTaskQueueTest, EngineStartsOnceAndStopsWhateverItsState)
{
    DAEventCenter& center = DAEventCenter::Instance();
    // The engine is already running here; a second DAInit must keep the existing timer instead of
    // starting another.
    const auto timer = center.timerId;
    EXPECT_TRUE(DAInit());
    EXPECT_EQ(center.timerId, timer);
    EXPECT_TRUE(center.HasListener(CDownloadTaskQueue::Instance()));
    // DAUninit stops the event center and unregisters the queue; calling it again while stopped
    // still returns true.
    EXPECT_TRUE(DAUninit());
    EXPECT_FALSE(center.started);
    EXPECT_FALSE(center.HasListener(CDownloadTaskQueue::Instance()));
    EXPECT_TRUE(DAUninit());
    // Starting again after a stop works, and it leaves the engine running.
    EXPECT_TRUE(DAInit());
    EXPECT_TRUE(center.started);
}

TEST_F(DownloadTaskQueueTest, SecondTaskForTheSamePathIsRefusedAndStrangersEventsAreDropped)
{
    StartDeployment();
    // stall_after 0 keeps the first task running with no bytes sent, so it is still queued when
    // the duplicate arrives.
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    Add("twice.bin");
    const std::string md5 = deployment.Info().packageMd5;
    // A task for the same system path is refused even though its hash and size differ.
    EXPECT_FALSE(CDownloadTaskQueue::Instance()->AddDownloadTask(PackageUrl(), L"", L"", 0, SystemPath("twice.bin"),
                                                                 L"other", 10, "", 0, nullptr, nullptr));
    EXPECT_EQ(CDownloadTaskQueue::Instance()->Tasks().size(), 1U);

    CHttpDownloadPeer stranger(PackageUrl(), SystemPath("twice.bin.tvdt"), false);
    stranger.SetTaskKey(L"no such task");
    // An event from a peer whose task key matches no queued task.
    ProtoValue info = stranger.EventInfo();
    // The broadcast must be ignored: the real task gains no peer and no completion fires.
    DAEventCenter::Instance().Broadcast(kEventBlockDone, 0, 0, info);
    EXPECT_EQ(Task("twice.bin")->Peers().size(), 1U);
    EXPECT_FALSE(completion.has_value());
}

TEST_F(DownloadTaskQueueTest, NonPositiveSizeIsRefusedAtOnceWithoutFiles)
{
    StartDeployment();
    // Zero and negative sizes are both refused synchronously: the callback has already run by the
    // time AddDownloadTask returns false.
    for (const std::int64_t size : {0LL, -5LL}) {
        completion.reset();
        EXPECT_FALSE(CDownloadTaskQueue::Instance()->AddDownloadTask(
            PackageUrl(), L"", L"", 0, SystemPath("nosize.bin"), L"hash", size, "", reinterpret_cast<std::uintptr_t>(this),
            nullptr, [](std::uintptr_t userData, std::int32_t et, std::int32_t ec) {
                // userData carries the fixture pointer through the engine's plain-function
                // callback.
                reinterpret_cast<EngineTest*>(userData)->completion = Completion{et, ec};
            }));
        ASSERT_TRUE(completion.has_value());
        // et 3 with kCodeInvalidSize, and the task never enters the queue.
        EXPECT_EQ(completion->et, 3);
        EXPECT_EQ(completion->ec, CDownloadTask::kCodeInvalidSize);
        EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
    }
    // Neither the data file nor its meta file is created for a refused size.
    EXPECT_FALSE(std::filesystem::exists(HostPath("nosize.bin.tvdt")));
    EXPECT_FALSE(std::filesystem::exists(HostPath("nosize.bin.tvdt.tvmt")));
}

TEST_F(DownloadTaskQueueTest, CompleteFinalFileStaysAndAStaleDataFileIsRemoved)
{
    StartDeployment();
    WriteFile(HostPath("present.bin"), package);
    // A leftover data file of the right size but the wrong content. The present final file wins,
    // and this leftover is deleted.
    WriteFile(HostPath("present.bin.tvdt"), std::string(package.size(), 'x'));
    Add("present.bin");
    // Completion is reported during Add itself, without any download.
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->et, 0);
    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("present.bin")), deployment.Info().packageMd5);
    ExpectPackageDigests();
    EXPECT_FALSE(std::filesystem::exists(HostPath("present.bin.tvdt")));
    EXPECT_FALSE(std::filesystem::exists(HostPath("present.bin.tvdt.tvmt")));
    // No range request reaches the server.
    EXPECT_TRUE(PackageRequests("download").empty());
}

TEST_F(DownloadTaskQueueTest, MetaRecordOfAnotherFileOrUnreadableIsNoResumeData)
{
    StartDeployment();
    const std::string md5 = deployment.Info().packageMd5;
    // Each case leaves a full-size data file of 'x' bytes beside a meta file that must not be
    // taken as resume data.
    struct Case {
        const char* name;
        std::wstring hash;
        std::int64_t size;
        bool garbage;
    };
    const Case cases[] = {
        {"other-hash.bin", L"0123456789abcdef0123456789abcdef", static_cast<std::int64_t>(package.size()), false},
        {"other-size.bin", std::wstring(md5.begin(), md5.end()), static_cast<std::int64_t>(package.size()) + 1, false},
        {"garbage.bin", L"", 0, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        completion.reset();
        const std::string name = testCase.name;
        WriteFile(HostPath(name + ".tvdt"), std::string(package.size(), 'x'));
        if (testCase.garbage) {
            WriteFile(HostPath(name + ".tvdt.tvmt"), "\x07garbage that is no record");
        } else {
            // A record that claims the whole file is there.
            CTaskMetaFile meta;
            // A State whose missing list is left empty, saved beside the data file, claims that
            // every byte is present.
            meta.LoadFile(SystemPath(name + ".tvdt.tvmt"));
            CTaskMetaFile::State state;
            state.fileHash = testCase.hash;
            state.fileSize = testCase.size;
            meta.Compose(state);
            ASSERT_TRUE(meta.Save());
        }
        Add(name);
        ASSERT_TRUE(AwaitCompletion());
        // Success with the right MD5 shows the 'x' bytes were downloaded again rather than kept.
        EXPECT_EQ(completion->ec, 0);
        EXPECT_EQ(FileMd5(HostPath(name)), md5);
    }
}

TEST_F(DownloadTaskQueueTest, CancelKeepsTheFilesAndAddingAgainResumes)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"rate_limit": 2000000})");
    Add("resume.bin");
    CDownloadTask* task = Task("resume.bin");
    // Waits until the first gap starts past 0, that is, until some leading bytes are written; the
    // rate limit keeps the download from finishing first.
    ASSERT_TRUE(PumpUntil([task] { return task->GapList().Ranges().front().start > 0; }));
    // The cancel removes the task without calling its completion and leaves both files for a later
    // Add.
    EXPECT_TRUE(DACancelDownloadFile(L"", SystemPath("resume.bin").c_str()));
    EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
    EXPECT_FALSE(completion.has_value());
    EXPECT_TRUE(std::filesystem::exists(HostPath("resume.bin.tvdt")));
    EXPECT_TRUE(std::filesystem::exists(HostPath("resume.bin.tvdt.tvmt")));

    deployment.SetSwitch("download", "{}");
    Add("resume.bin");
    ASSERT_TRUE(AwaitCompletion());
    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("resume.bin")), deployment.Info().packageMd5);
    ExpectPackageDigests();
    const auto lines = PackageRequests("download");
    // Only the first run asked from offset 0; the resumed run starts at the saved offset.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const Json::Value& line) { return line["range"].asString().starts_with("bytes=0-"); }),
              1);
    // The resume may fetch again at most one HTTP block beyond the package size.
    EXPECT_LE(ServedBytes(), package.size() + CDownloadTask::kHttpBlockBytes);
}

}  // namespace
}  // namespace enginetests
