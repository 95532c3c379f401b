#include "EngineTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "engine/DownloadTask.h"
#include "engine/DownloadTaskQueue.h"
#include "engine/TaskLog.h"
#include "engine/TaskMetaFile.h"
#include "peer/DownloadPeer.h"
#include "platform/TickCount.h"
#include "support/TestHome.h"
#include "util/FileDigests.h"

namespace enginetests {
namespace {

constexpr std::int64_t kBlock = 1310720;

class BlockListTaskTest : public EngineTest {
public:
    // The deployment with an 8 MiB package (seven list blocks) and the task's list of it.
    void StartWithList()
    {
        auto options = testsupport::LocalDeployment::TestOptions();
        options.packageSize = 8ULL << 20;
        StartDeployment(options);
        std::wstring problem;
        auto list = BlockList::Parse(BlockList::Describe(package), deployment.Info().blockListSha256,
                                     static_cast<std::int64_t>(package.size()), problem);
        ASSERT_TRUE(list) << std::string(problem.begin(), problem.end());
        blockList = std::make_shared<const BlockList>(std::move(*list));
    }

    void ExpectRightPackage(const std::string& name) const
    {
        const auto digests = FileDigests::Of(SystemPath(name));
        ASSERT_TRUE(digests);
        EXPECT_EQ(digests->md5, deployment.Info().packageMd5);
        EXPECT_EQ(digests->sha256, deployment.Info().packageSha256);
    }

    // Adds the task with the download host as its only named source and makes that source look
    // fast before its first block completes (on a frozen tick count its rate is not measured),
    // so that its second request is a run over the rest of the file.
    void AddWithARunAfterTheFirstBlock(const std::string& name, const std::wstring& cdnHost = L"")
    {
        platform::FreezeTickCount(5000000);
        Add(name, L"", cdnHost, 0);
        CDownloadPeer* peer = Task(name)->Peers().front().get();
        peer->SetBlockRate(1000000000);
        ASSERT_TRUE(PumpUntil([peer] { return peer->Block() != nullptr && peer->Block()->handedOutStart == kBlock; }));
        // Real time again, so that progress notices go out while the run's bytes arrive.
        platform::UseRealTickCount();
    }

    // The download ended well, and the download host's second request was a run from the
    // second block on, past `runEnd` (half of what was left: 2.7 blocks).
    std::vector<Json::Value> ExpectRightPackageAfterARun(const std::string& name, std::int64_t runEnd) const
    {
        EXPECT_EQ(completion->ec, 0);
        ExpectRightPackage(name);
        const auto requests = PackageRequests("download");
        EXPECT_GE(requests.size(), 2u);
        if (requests.size() >= 2) {
            const std::string range = requests[1]["range"].asString();
            EXPECT_EQ(range.substr(0, range.find('-')), "bytes=1310720") << range;
            EXPECT_GT(std::stoll(range.substr(range.find('-') + 1)), runEnd) << range;
        }
        return requests;
    }

    std::vector<CTaskMetaFile::Range> SavedMissing(const std::string& name) const
    {
        const std::string md5 = deployment.Info().packageMd5;
        CTaskMetaFile meta;
        EXPECT_EQ(meta.Load(SystemPath(name + ".tvdt.tvmt"), std::wstring(md5.begin(), md5.end()),
                            static_cast<std::int64_t>(package.size())),
                  CTaskMetaFile::LoadResult::kResumable);
        return meta.ReadState().missing;
    }
};

std::size_t CountRecords(const TaskLog& log, const std::wstring& part)
{
    return static_cast<std::size_t>(std::count_if(log.Records().begin(), log.Records().end(),
                                                  [&part](const std::wstring& r) { return r.find(part) != std::wstring::npos; }));
}

TEST_F(BlockListTaskTest, ALiarAmongThreeSourcesCostsOneBlockAndIsDropped)
{
    StartWithList();
    deployment.SetSwitch("mirror1", R"({"lie": {"every": 1}})");
    Add("liar.bin", Mirror(0) + L";" + Mirror(1));
    const CRefPtr<TaskLog> log = Task("liar.bin")->Log();
    ASSERT_TRUE(AwaitCompletion());

    EXPECT_EQ(completion->et, 0);
    EXPECT_EQ(completion->ec, 0);
    ExpectRightPackage("liar.bin");
    // Dropped after its first block; that block was fetched once more.
    EXPECT_EQ(PackageRequests("mirror1").size(), 1u);
    EXPECT_LE(ServedBytes(), package.size() + kBlock);
    const std::wstring liar = Mirror(0);
    EXPECT_EQ(log->SourceBadBlockCounts().at(liar), 1);
    EXPECT_EQ(log->SourceBadBlockCounts().size(), 1u);
    EXPECT_EQ(CountRecords(*log, L"源：" + liar + L"的块"), 1u);
    EXPECT_EQ(CountRecords(*log, L"源：" + liar + L"失败,et:3,ec:811"), 1u);
}

TEST_F(BlockListTaskTest, ALiarThatIsTheOnlySourceHandsOverToTheCdn)
{
    StartWithList();
    deployment.SetSwitch("download", R"({"lie": {"from": 0}})");
    Add("only-liar.bin", L"", CdnHost(), 0);
    const CRefPtr<TaskLog> log = Task("only-liar.bin")->Log();
    ASSERT_TRUE(AwaitCompletion());

    EXPECT_EQ(completion->ec, 0);
    ExpectRightPackage("only-liar.bin");
    EXPECT_EQ(PackageRequests("download").size(), 1u);
    EXPECT_FALSE(PackageRequests("cdn").empty());
    EXPECT_EQ(CountRecords(*log, L"切换为第三方cdn下载源"), 1u);
}

// Without a list the meta file claims every written byte; with one, only verified blocks.
TEST_F(BlockListTaskTest, TheMetaFileNeverClaimsABlockNotVerified)
{
    StartWithList();
    CancelAfterStalledBytes("stalled.bin", 500000);
    const auto missing = SavedMissing("stalled.bin");
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing.front().start, 0);
}

// The run stops in the file's fourth block: the two blocks before are complete, checked and
// saved while the request still runs, and the written part of the fourth is not claimed.
TEST_F(BlockListTaskTest, ARunOfBlocksCompletesEachBlockAsItsBytesPass)
{
    StartWithList();
    deployment.SetSwitch("download", R"({"rate_limit": 4000000, "stall_after": 3276800})");
    AddWithARunAfterTheFirstBlock("run.bin");
    ASSERT_TRUE(PumpUntil([this] {
        return std::filesystem::exists(HostPath("run.bin.tvdt.tvmt")) &&
               SavedMissing("run.bin").front().start >= 3 * kBlock;
    }));
    // What a kill now would leave.
    const auto missing = SavedMissing("run.bin");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing.front().start, 3 * kBlock);
    EXPECT_EQ(missing.front().end, static_cast<std::int64_t>(package.size()) - 1);

    deployment.SetSwitch("download", "{}");
    ASSERT_TRUE(AwaitCompletion());
    ExpectRightPackageAfterARun("run.bin", 3 * kBlock + kBlock / 2);
    EXPECT_EQ(ServedBytes(), package.size());
}

// The liar's run is cut off once its first bad block is written and checked, not at the run's
// end: the bytes fetched again are that block and what arrived while it was checked.
TEST_F(BlockListTaskTest, ALiarOnARunOfBlocksIsCutOffAtItsFirstBadBlock)
{
    StartWithList();
    deployment.SetSwitch("download", R"({"rate_limit": 4000000, "lie": {"from": 1310720}})");
    AddWithARunAfterTheFirstBlock("run-liar.bin", CdnHost());
    const CRefPtr<TaskLog> log = Task("run-liar.bin")->Log();
    ASSERT_TRUE(AwaitCompletion());

    const auto requests = ExpectRightPackageAfterARun("run-liar.bin", 2 * kBlock + kBlock / 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_LT(requests[1]["bytes"].asInt64(), 2 * kBlock);
    EXPECT_LE(ServedBytes(), package.size() + 2 * kBlock);
    const std::string liar = deployment.Info().address;
    EXPECT_EQ(log->SourceBadBlockCounts().at(std::wstring(liar.begin(), liar.end())), 1);
}

// A data file written without a list by a source that lied on every second block: its meta
// file claims the bad blocks, and a resume with the list fetches those blocks, not the file.
TEST_F(BlockListTaskTest, AResumeWithAListFetchesTheBadBlocksAgain)
{
    StartWithList();
    const auto list = blockList;
    blockList.reset();
    // Slow enough that its blocks come one request each and the cancel finds it half-way.
    deployment.SetSwitch("download", R"({"lie": {"every": 2}, "rate_limit": 4000000})");
    Add("resumed.bin");
    ASSERT_TRUE(PumpUntil([this] {
        return std::filesystem::exists(HostPath("resumed.bin.tvdt.tvmt")) &&
               SavedMissing("resumed.bin").front().start >= 4 * kBlock;
    }));
    CDownloadTaskQueue::Instance()->CancelDownloadFile(L"", SystemPath("resumed.bin"));
    const std::size_t firstRun = PackageRequests("download").size();

    deployment.SetSwitch("download", "{}");
    blockList = list;
    Add("resumed.bin");
    ASSERT_TRUE(AwaitCompletion());
    EXPECT_EQ(completion->ec, 0);
    ExpectRightPackage("resumed.bin");
    std::vector<std::int64_t> starts;
    const auto lines = PackageRequests("download");
    for (std::size_t index = firstRun; index < lines.size(); ++index) {
        starts.push_back(std::stoll(lines[index]["range"].asString().substr(6)));
    }
    // Blocks 1 and 3 again; 0 and 2 were right and stay.
    for (const std::int64_t block : {1, 3}) {
        EXPECT_NE(std::find(starts.begin(), starts.end(), block * kBlock), starts.end()) << block;
    }
    for (const std::int64_t block : {0, 2}) {
        EXPECT_EQ(std::find(starts.begin(), starts.end(), block * kBlock), starts.end()) << block;
    }
}

}  // namespace
}  // namespace enginetests
