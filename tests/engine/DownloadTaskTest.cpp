/*
 * Exercises a single CDownloadTask: how blocks are split among sources, how faulty or slow sources
 * are dropped or joined by the CDN source, and how invalid sizes and linked or locked data files
 * are refused. Most cases add a task through the EngineTest fixture and wait for its completion
 * callback. They then compare the final file's MD5 with the package's and inspect the range
 * requests the local deployment logged per source. Timing limits are tested on a frozen tick
 * count: the test steps the clock to each limit and calls the queue's OnTimer by hand. A finished
 * task leaves only its final file, with no .tvdt data file, no .tvdt.tvmt meta file and no queue
 * entry.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/DownloadTask.h"
#include "engine/DownloadTaskQueue.h"
#include "engine/TaskMetaFile.h"
#include "peer/HttpDownloadPeer.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/TickCount.h"
#include "support/TestHome.h"

namespace enginetests {
namespace {

using DownloadTaskTest = EngineTest;

// "bytes=a-b" -> {a, b}.
ByteRange RangeOf(const Json::Value& line)
{
    // Drops the six characters of "bytes=", so "bytes=500000-1310719" yields {500000, 1310719}.
    const std::string text = line["range"].asString().substr(6);
    const auto dash = text.find('-');
    return {std::stoll(text.substr(0, dash)), std::stoll(text.substr(dash + 1))};
}

void ExpectFinishedInPlace(const EngineTest& test, const std::string& name)
{
    // Both working files are gone, and the task has left the queue.
    EXPECT_FALSE(std::filesystem::exists(EngineTest::HostPath(name + ".tvdt")));
    EXPECT_FALSE(std::filesystem::exists(EngineTest::HostPath(name + ".tvdt.tvmt")));
    EXPECT_EQ(CDownloadTaskQueue::Instance()->FindTask(EngineTest::SystemPath(name)), nullptr);
    static_cast<void>(test);
}

TEST_F(DownloadTaskTest, ThreeSourcesTakeBlocksInPeerOrderAndServeEachByteOnce)
{
    StartDeployment();
    // Two mirrors plus the download host make three peers, with the host first; it fetches block
    // 0, as the range check below confirms.
    Add("three.bin", Mirror(0) + L";" + Mirror(1));
    const CDownloadTask* task = Task("three.bin");
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->Peers().size(), 3U);
    // The 3145728-byte package splits into two 1310720-byte blocks and a 524288-byte tail (2621440
    // to 3145727). The gap still spans the whole file because nothing is written yet.
    EXPECT_EQ(task->DumpBlocks(), L"block( 0-1310719 1310720-2621439 2621440-3145727) gap( 0-3145727)");
    for (std::size_t index = 0; index < 3; ++index) {
        // Peer i holds block i, so the blocks start at 0, 1310720 and 2621440.
        EXPECT_EQ(task->Peers()[index]->Block()->start, static_cast<std::int64_t>(index) * 1310720);
    }
    EXPECT_FALSE(dynamic_cast<const CHttpDownloadPeer&>(*task->Peers()[0]).IsPinned());
    ASSERT_TRUE(AwaitCompletion());

    EXPECT_EQ(completion->et, 0);
    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("three.bin")), deployment.Info().packageMd5);
    ExpectPackageDigests();
    ExpectFinishedInPlace(*this, "three.bin");
    EXPECT_EQ(RangeOf(PackageRequests("download").front()), (ByteRange{0, 1310719}));
    std::vector<ByteRange> served;
    // Collects the ranges from all three sources, each of which must have served something with
    // status 206.
    for (const std::string source : {"download", "mirror1", "mirror2"}) {
        const auto lines = PackageRequests(source);
        EXPECT_FALSE(lines.empty()) << source;
        for (const auto& line : lines) {
            EXPECT_EQ(line["status"].asInt(), 206);
            served.push_back(RangeOf(line));
        }
    }
    // Sorted by start, the ranges must tile 0 to size-1 with no gap or overlap, so each byte was
    // served exactly once.
    std::sort(served.begin(), served.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::int64_t next = 0;
    for (const ByteRange& range : served) {
        EXPECT_EQ(range.start, next);
        next = range.end + 1;
    }
    EXPECT_EQ(next, static_cast<std::int64_t>(package.size()));
    // A served total equal to the package size confirms that no request was cut off and repeated.
    EXPECT_EQ(ServedBytes(), package.size());
}

TEST_F(DownloadTaskTest, NearTheEndEachSourceTakesHalfItsShareOfWhatIsLeftByBlockRate)
{
    StartDeployment();
    for (const std::string source : {"download", "mirror1", "mirror2"}) {
        // Every source stalls, so the three first blocks stay running and hold all of the file
        // that is left.
        deployment.SetSwitch(source, R"({"stall_after": 0})");
    }
    Add("shares.bin", Mirror(0) + L";" + Mirror(1));
    CDownloadTask* task = Task("shares.bin");
    ASSERT_EQ(task->Peers().size(), 3U);
    CDownloadPeer* fast = task->Peers()[0].get();
    CDownloadPeer* slow = task->Peers()[1].get();
    CDownloadPeer* crawling = task->Peers()[2].get();
    // Before any block has completed there is no rate to go by.
    EXPECT_EQ(task->BlockBytesFor(fast), CDownloadTask::kHttpBlockBytes);

    // The three running blocks hold all 3 MiB that is left.
    fast->SetBlockRate(3000000);
    // The rates total 4000000. fast's share is 3/4 of 3145728, halved, giving 3145728 * 3 / 8 =
    // 1179648; the halving is the "half its share" in the test name.
    slow->SetBlockRate(1000000);
    EXPECT_EQ(task->BlockBytesFor(fast), 3145728 * 3 / 8);
    // slow's share is 1/4, halved: 3145728 / 8 = 393216.
    EXPECT_EQ(task->BlockBytesFor(slow), 3145728 / 8);
    // A peer with no measured rate still gets the default block size.
    EXPECT_EQ(task->BlockBytesFor(crawling), CDownloadTask::kHttpBlockBytes);
    // A rate of 1 out of 4000001 gives a share far below the minimum, so the result is raised to
    // kMinHttpBlockBytes.
    crawling->SetBlockRate(1);
    EXPECT_EQ(task->BlockBytesFor(crawling), CDownloadTask::kMinHttpBlockBytes);

    // Lifting the stalls lets the task finish, which shows that the rate checks left the download
    // intact.
    for (const std::string source : {"download", "mirror1", "mirror2"}) {
        deployment.SetSwitch(source, "{}");
    }
    ASSERT_TRUE(AwaitCompletion());
    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("shares.bin")), deployment.Info().packageMd5);
}

TEST_F(DownloadTaskTest, SourceWhoseAnswersDoNotFitIsDroppedAndTheOthersFinish)
{
    StartDeployment();
    // Three answers that do not fit the request: ranges ignored, a length 1000 bytes short, and a
    // 503 status.
    const char* const cases[] = {R"({"ignore_ranges": true})", R"({"length_delta": -1000})", R"({"status": 503})"};
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index]);
        completion.reset();
        deployment.SetSwitch("mirror1", cases[index]);
        const std::string name = "unfit-" + std::to_string(index) + ".bin";
        Add(name, Mirror(0));
        ASSERT_TRUE(AwaitCompletion());
        EXPECT_EQ(completion->et, 0);
        EXPECT_EQ(completion->ec, 0);
        EXPECT_EQ(FileMd5(HostPath(name)), deployment.Info().packageMd5);
        ExpectFinishedInPlace(*this, name);
    }
    // mirror1 was asked once per task, so each case dropped it after its first answer.
    EXPECT_EQ(PackageRequests("mirror1").size(), 3U);
}

// Without a Content-Length the dropped connection looks like the end of the body: the block
// is still short, and resumes where the written bytes end.
TEST_F(DownloadTaskTest, DroppedConnectionResumesAtTheWrittenOffset)
{
    StartDeployment();
    std::size_t seen = 0;
    // The first run drops the connection after 500000 bytes with a Content-Length, the second
    // without one.
    for (const char* switches : {R"({"drop_after": 500000})", R"({"drop_after": 500000, "no_length": true})"}) {
        SCOPED_TRACE(switches);
        completion.reset();
        deployment.SetSwitch("download", switches);
        const std::string name = "drop-" + std::to_string(seen) + ".bin";
        Add(name);
        // Waits only until the failing request is logged, then lets later requests succeed.
        ASSERT_TRUE(PumpUntil([this, seen] { return PackageRequests("download").size() > seen; }));
        deployment.SetSwitch("download", "{}");
        ASSERT_TRUE(AwaitCompletion());

        EXPECT_EQ(completion->ec, 0);
        EXPECT_EQ(FileMd5(HostPath(name)), deployment.Info().packageMd5);
        const auto lines = PackageRequests("download");
        EXPECT_EQ(lines[seen]["result"].asString(), "dropped");
        // The retry asks for the rest of block 0, from 500000 to 1310719, not the whole block
        // again.
        EXPECT_EQ(RangeOf(lines[seen + 1]), (ByteRange{500000, 1310719}));
        seen = lines.size();
    }
    // Each run serves exactly one package's worth of bytes, so the bytes written before the drop
    // were not fetched again.
    EXPECT_EQ(ServedBytes(), 2 * package.size());
}

TEST_F(DownloadTaskTest, RedirectedPinnedMirrorMovesToTheLocationWithoutThePin)
{
    StartDeployment();
    // mirror1 answers every request with a redirect to mirror3.
    deployment.SetSwitch("mirror1", R"({"redirect": "mirror3"})");
    Add("redirect.bin", Mirror(0));
    ASSERT_TRUE(AwaitCompletion());

    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("redirect.bin")), deployment.Info().packageMd5);
    // The transport may follow the redirect on its own before the peer stops it, still pinned.
    const auto redirected = PackageRequests("mirror1");
    ASSERT_FALSE(redirected.empty());
    for (const auto& line : redirected) {
        // Every request that reached mirror1 got a 302, so none was served there.
        EXPECT_EQ(line["status"].asInt(), 302);
    }
    const auto moved = PackageRequests("mirror3");
    ASSERT_FALSE(moved.empty());
    // The first request at the new location asks for the same range, so the block followed the
    // source.
    EXPECT_EQ(RangeOf(moved[0]), RangeOf(redirected[0]));
}

TEST_F(DownloadTaskTest, CdnSourceTakesOverWhenEverySourceFailed)
{
    StartDeployment();
    // Both named sources fail, one with 503 and one with 404, which leaves the CDN host as the
    // only way to finish.
    deployment.SetSwitch("download", R"({"status": 503})");
    deployment.SetSwitch("mirror1", R"({"status": 404})");
    Add("cdn-failed.bin", Mirror(0), CdnHost(), 102400);
    ASSERT_TRUE(AwaitCompletion());

    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("cdn-failed.bin")), deployment.Info().packageMd5);
    const auto cdn = PackageRequests("cdn");
    ASSERT_FALSE(cdn.empty());
    // The CDN starts at offset 0 because no block had been written before it joined.
    EXPECT_EQ(RangeOf(cdn[0]).start, 0);
}

TEST_F(DownloadTaskTest, CdnSourceJoinsOnceAfterMoreThanTwentySlowSeconds)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    // Frozen ticks advance only through AdvanceTickCount, so the OnTimer calls below see exact
    // durations.
    platform::FreezeTickCount(5000000);
    Add("cdn-slow.bin", L"", CdnHost(), 102400);
    CDownloadTask* task = Task("cdn-slow.bin");
    platform::AdvanceTickCount(CDownloadTask::kSlowSourcesMs);
    CDownloadTaskQueue::Instance()->OnTimer();
    // At exactly kSlowSourcesMs nothing happens; one millisecond more adds the CDN peer.
    EXPECT_EQ(task->Peers().size(), 1U);
    platform::AdvanceTickCount(1);
    CDownloadTaskQueue::Instance()->OnTimer();
    ASSERT_EQ(task->Peers().size(), 2U);
    EXPECT_TRUE(dynamic_cast<const CHttpDownloadPeer&>(*task->Peers()[1]).IsCdn());
    EXPECT_TRUE(task->UsedCdn());
    // Another minute adds no second CDN peer, so the CDN joins a task once.
    platform::AdvanceTickCount(60000);
    CDownloadTaskQueue::Instance()->OnTimer();
    EXPECT_EQ(task->Peers().size(), 2U);

    // Waits until all but 1310720 bytes are downloaded; the stalled host still holds its block
    // until the switch is cleared.
    ASSERT_TRUE(PumpUntil([task] { return task->GetDownloadedSize() == task->FileSize() - 1310720; }));
    deployment.SetSwitch("download", "{}");
    ASSERT_TRUE(AwaitCompletion());
    EXPECT_EQ(completion->ec, 0);
    EXPECT_EQ(FileMd5(HostPath("cdn-slow.bin")), deployment.Info().packageMd5);
}

TEST_F(DownloadTaskTest, TaskWithoutSourcesFailsOnlyAfterMoreThanTenSeconds)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"status": 503})");
    platform::FreezeTickCount(7000000);
    Add("nosource.bin");
    const CDownloadTask* task = Task("nosource.bin");
    // The only source is dropped after its 503, which leaves the task with no peers.
    ASSERT_TRUE(PumpUntil([task] { return task->Peers().empty(); }));
    // With frozen ticks, the time without peers is counted from this value: exactly
    // kNoPeerTimeoutMs later the task still waits, and one millisecond later it fails.
    CDownloadTaskQueue::Instance()->OnTimer();
    platform::AdvanceTickCount(CDownloadTask::kNoPeerTimeoutMs);
    CDownloadTaskQueue::Instance()->OnTimer();
    EXPECT_FALSE(completion.has_value());
    platform::AdvanceTickCount(1);
    CDownloadTaskQueue::Instance()->OnTimer();
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->et, 3);
    EXPECT_EQ(completion->ec, CDownloadTask::kCodeNoSource);
    // The failure keeps both working files on disk.
    EXPECT_TRUE(std::filesystem::exists(HostPath("nosource.bin.tvdt")));
    EXPECT_TRUE(std::filesystem::exists(HostPath("nosource.bin.tvdt.tvmt")));
}

TEST_F(DownloadTaskTest, SizeNotPositiveOrAbove64GiBIsRefusedBeforeAnyFileIsMade)
{
    StartDeployment();
    // Zero, -1 and one byte over kMaxFileSize are all refused.
    for (const std::int64_t size : {std::int64_t{0}, std::int64_t{-1}, CDownloadTask::kMaxFileSize + 1}) {
        SCOPED_TRACE(size);
        completion.reset();
        Add("badsize.bin", L"", L"", 0, size);
        ASSERT_TRUE(completion.has_value());
        EXPECT_EQ(completion->et, 3);
        EXPECT_EQ(completion->ec, CDownloadTask::kCodeInvalidSize);
        // Each refusal comes before the data file is created.
        EXPECT_FALSE(std::filesystem::exists(HostPath("badsize.bin.tvdt")));
    }
    EXPECT_TRUE(PackageRequests("download").empty());
}

// A link planted at the data or the meta file's name would have the download written, as root,
// into whatever it points to.
TEST_F(DownloadTaskTest, DataOrMetaFileThatIsASymbolicLinkIsRefused)
{
    StartDeployment();
    const auto victim = HostPath("victim.txt");
    // One case plants the link at the data file's name, the other at the meta file's name.
    for (const std::string planted : {"linked.bin.tvdt", "linked.bin.tvdt.tvmt"}) {
        SCOPED_TRACE(planted);
        completion.reset();
        std::ofstream(victim, std::ios::binary) << "someone else's";
        std::filesystem::create_symlink(victim, HostPath(planted));
        Add("linked.bin");
        ASSERT_TRUE(AwaitCompletion());
        EXPECT_EQ(completion->et, CDownloadTask::kTypeDataFile);
        // The task fails as a data-file error with kErrorCantResolveFilename, and the link's
        // target keeps its content.
        EXPECT_EQ(completion->ec, static_cast<std::int32_t>(platform::kErrorCantResolveFilename));
        EXPECT_EQ(testsupport::ReadFileBytes(victim), "someone else's");
        // The link itself is left in place; the loop removes it, and any data file, before the
        // next case.
        EXPECT_TRUE(std::filesystem::is_symlink(HostPath(planted)));
        EXPECT_FALSE(std::filesystem::exists(HostPath("linked.bin")));
        std::filesystem::remove(HostPath(planted));
        std::filesystem::remove(HostPath("linked.bin.tvdt"));
    }
    EXPECT_TRUE(PackageRequests("download").empty());
}

// Another process downloading to the same file holds its lock: this task must not write into it.
TEST_F(DownloadTaskTest, DataFileLockedByAnotherDownloadIsLeftAlone)
{
    StartDeployment();
    std::ofstream(HostPath("held.bin.tvdt"), std::ios::binary) << "the other download's";
    platform::File other;
    // Opened with shared read and write, so the open does not block the task; the exclusive lock
    // taken next is what does.
    ASSERT_TRUE(other.Open(SystemPath("held.bin.tvdt"), {platform::FileAccess::ReadWrite, platform::FileShare::ReadWrite,
                                                         platform::FileCreation::OpenExisting}));
    ASSERT_TRUE(other.LockExclusive());
    Add("held.bin");
    ASSERT_TRUE(completion.has_value());
    EXPECT_EQ(completion->et, CDownloadTask::kTypeDataFile);
    // Refused at once with kErrorLockViolation. The other download's bytes stay untouched, and no
    // meta or final file is made.
    EXPECT_EQ(completion->ec, static_cast<std::int32_t>(platform::kErrorLockViolation));
    EXPECT_EQ(testsupport::ReadFileBytes(HostPath("held.bin.tvdt")), "the other download's");
    EXPECT_FALSE(std::filesystem::exists(HostPath("held.bin.tvdt.tvmt")));
    EXPECT_FALSE(std::filesystem::exists(HostPath("held.bin")));
    EXPECT_TRUE(PackageRequests("download").empty());
}

// Progress notices go out at most every 10 ms; a cancel must still record every byte written.
TEST_F(DownloadTaskTest, CancelRecordsEveryWrittenByteAsDownloaded)
{
    StartDeployment();
    // The saved record's first missing range must begin exactly at 500000, the byte count the
    // helper is given.
    CancelAfterStalledBytes("cancelled.bin", 500000);

    const std::string md5 = deployment.Info().packageMd5;
    CTaskMetaFile meta;
    // Load checks the record against the package's MD5 and size; kResumable means both matched.
    ASSERT_EQ(meta.Load(SystemPath("cancelled.bin.tvdt.tvmt"), std::wstring(md5.begin(), md5.end()),
                        static_cast<std::int64_t>(package.size())),
              CTaskMetaFile::LoadResult::kResumable);
    ASSERT_FALSE(meta.ReadState().missing.empty());
    EXPECT_EQ(meta.ReadState().missing.front().start, 500000);
}

}  // namespace
}  // namespace enginetests
