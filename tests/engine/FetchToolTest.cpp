/*
 * Runs the vnmini-fetch program as a child shell process against the local deployment and checks
 * its exit code, its "et= ec=" line on stdout, its stderr messages and the files it leaves.
 * FetchRun builds the shell command, optionally capping file size, and collects the output files;
 * FetchToolTest builds the argument list and checks that a resume meta file claims only bytes
 * really in the data file. The tests cover bad usage, a multi-source fetch with digest checks, an
 * HTTP failure, kills and resumes (also with a lying source), an interrupt, two runs on one
 * output, a stale output and a full disk.
 */
#include "EngineTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/DownloadTask.h"
#include "engine/TaskMetaFile.h"
#include "platform/Process.h"
#include "support/TestHome.h"
#include "util/BlockList.h"
#include "util/MessageDigest.h"

namespace enginetests {
namespace {

using namespace std::chrono_literals;

// vnmini-fetch as a child process, its output in files beside the download. With a file size
// limit, every write past that offset fails as on a full disk (EFBIG, the signal ignored).
class FetchRun {
public:
    explicit FetchRun(const std::vector<std::string>& arguments, const std::string& tag,
                      std::optional<std::uint64_t> fileSizeLimit = std::nullopt)
        : out_(testsupport::TestRoot() / ("fetch-" + tag + ".out")), err_(testsupport::TestRoot() / ("fetch-" + tag + ".err"))
    {
        // exec replaces the shell with the program, so the process id held here is the fetch
        // tool's own and Kill and Interrupt reach it directly.
        std::string command = "exec ";
        if (fileSizeLimit) {
            const std::string limit = std::to_string(*fileSizeLimit);
            // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the
            // process; a limit of 1048576 gives "prlimit --fsize=1048576:1048576", setting soft
            // and hard limits alike before prlimit execs the tool.
            command = "trap '' XFSZ; exec prlimit --fsize=" + limit + ":" + limit + " ";
        }
        command += std::string("'") + VNMINI_FETCH_PROGRAM + "'";
        for (const auto& argument : arguments) {
            command += " '" + argument + "'";
        }
        // Both streams go to files named by the tag, so each run in one test needs its own tag;
        // Out and Err read them back after Wait.
        command += " > '" + out_.string() + "' 2> '" + err_.string() + "'";
        process_ = platform::StartHostProgram({.program = "/bin/sh", .arguments = {"sh", "-c", command}});
    }

    int Wait()
    {
        // Exit codes the tests expect: 0 done, 1 usage, 2 failed download, 3 digest mismatch, 4
        // disk full or a busy output, 130 after SIGINT, 137 after Kill.
        process_->Wait(platform::kInfinite);
        std::uint32_t code = 0;
        process_->GetExitCode(&code);
        return static_cast<int>(code);
    }
    void Kill() { process_->Terminate(137); }
    void Interrupt() const
    {
        // Sends SIGINT through the kill program and waits only for kill itself, not for the fetch
        // to exit.
        platform::StartHostProgram({.program = "/bin/kill", .arguments = {"kill", "-INT", std::to_string(process_->Id())}})
            ->Wait(platform::kInfinite);
    }
    std::string Out() const { return testsupport::ReadFileBytes(out_); }
    std::string Err() const { return testsupport::ReadFileBytes(err_); }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    std::unique_ptr<platform::Process> process_;
};

class FetchToolTest : public EngineTest {
protected:
    // Order: --size N --md5 HEX, then `extra`, then the URL and the output path, so index 3 is
    // always the MD5 value.
    std::vector<std::string> Arguments(const std::string& name, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments = {"--size", std::to_string(package.size()), "--md5",
                                              deployment.Info().packageMd5};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(deployment.Info().packageUrl);
        arguments.push_back(HostPath(name).string());
        return arguments;
    }
    // Every byte the meta file counts as downloaded is in the data file.
    void ExpectMetaClaimsOnlyWrittenBytes(const std::string& name) const
    {
        const std::string md5 = deployment.Info().packageMd5;
        CTaskMetaFile meta;
        ASSERT_EQ(meta.Load(SystemPath(name + ".tvdt.tvmt"), std::wstring(md5.begin(), md5.end()),
                            static_cast<std::int64_t>(package.size())),
                  CTaskMetaFile::LoadResult::kResumable);
        const std::string data = testsupport::ReadFileBytes(HostPath(name + ".tvdt"));
        // The data file is expected at full package size even while parts are still missing.
        ASSERT_EQ(data.size(), package.size());
        std::int64_t from = 0;
        // Walks the gaps between missing ranges, which are taken as ascending with inclusive ends;
        // the sentinel starting at the package size makes the last gap run to the end. For a
        // 100-byte package missing {40, 59}: bytes 0-39 are compared, then from = 60 and 60-99
        // against the sentinel.
        auto missing = meta.ReadState().missing;
        missing.push_back({static_cast<std::int64_t>(package.size()), 0});
        for (const auto& range : missing) {
            const auto length = static_cast<std::size_t>(range.start - from);
            EXPECT_TRUE(data.compare(static_cast<std::size_t>(from), length, package, static_cast<std::size_t>(from),
                                     length) == 0)
                << "claimed bytes " << from << "-" << range.start - 1 << " differ";
            from = range.end + 1;
        }
    }
    // Waits until the download source has finished `count` package answers.
    void AwaitAnswers(std::size_t count) const
    {
        // The predicate ignores the log passed in and recounts finished package answers from the
        // download source.
        ASSERT_TRUE(deployment.WaitForRequestLog([this, count](const auto&) {
            return PackageRequests("download").size() >= count;
        }));
    }
};

TEST_F(FetchToolTest, BadUsageIsRefusedWithAMessage)
{
    StartDeployment();
    // Each case lacks or mangles one input: no --size, a zero size, a non-hex MD5, a --speed
    // option, no OUTPUT, a short --sha256.
    const std::vector<std::vector<std::string>> cases = {
        {"--md5", "00112233445566778899aabbccddeeff", "http://x/", "out"},
        {"--size", "0", "--md5", "00112233445566778899aabbccddeeff", "http://x/", "out"},
        {"--size", "10", "--md5", "xyz", "http://x/", "out"},
        {"--size", "10", "--md5", "00112233445566778899aabbccddeeff", "--speed", "1", "http://x/", "out"},
        {"--size", "10", "--md5", "00112233445566778899aabbccddeeff", "http://x/"},
        {"--size", "10", "--md5", "00112233445566778899aabbccddeeff", "--sha256", "0011", "http://x/", "out"},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        FetchRun run(cases[index], "usage" + std::to_string(index));
        EXPECT_EQ(run.Wait(), 1);
        EXPECT_NE(run.Err().find("usage: vnmini-fetch"), std::string::npos);
    }
    // --help succeeds and prints usage on stdout rather than stderr.
    FetchRun help({"--help"}, "help");
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_NE(help.Out().find("--cdn-min-speed"), std::string::npos);
}

TEST_F(FetchToolTest, FetchesFromThreeSourcesAndChecksTheDigests)
{
    StartDeployment();
    MessageDigest sha256(MessageDigest::Algorithm::Sha256);
    sha256.Update(package);
    const std::string packageSha256 = sha256.HexDigest();
    // Three addresses plus the CDN share the work; ServedBytes equal to the package size shows no
    // byte was fetched twice.
    FetchRun run(Arguments("fetched.bin", {"--sha256", packageSha256, "--ips", "127.0.0.2;127.0.0.3;127.0.0.4", "--cdn",
                                           deployment.Info().cdnHost}),
                 "three");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(run.Out(), "et=0 ec=0\n");
    EXPECT_EQ(FileMd5(HostPath("fetched.bin")), deployment.Info().packageMd5);
    EXPECT_FALSE(std::filesystem::exists(HostPath("fetched.bin.tvdt")));
    EXPECT_EQ(ServedBytes(), package.size());

    // The file in place is checked as it is, and a stale data file beside it goes.
    std::ofstream(HostPath("fetched.bin.tvdt"), std::ios::binary) << std::string(package.size(), 'x');
    FetchRun again(Arguments("fetched.bin"), "again");
    EXPECT_EQ(again.Wait(), 0) << again.Err();
    EXPECT_FALSE(std::filesystem::exists(HostPath("fetched.bin.tvdt")));
    EXPECT_EQ(ServedBytes(), package.size());

    auto wrong = Arguments("fetched-again.bin");
    // A wrong MD5 still downloads successfully (et=0 ec=0 on stdout) but the tool exits 3 on the
    // final check.
    wrong[3] = "0123456789ABCDEF0123456789ABCDEF";
    FetchRun mismatch(wrong, "wrong-md5");
    EXPECT_EQ(mismatch.Wait(), 3);
    EXPECT_EQ(mismatch.Out(), "et=0 ec=0\n");

    FetchRun wrongSha256(Arguments("fetched-sha.bin", {"--sha256", std::string(64, '0')}), "wrong-sha256");
    EXPECT_EQ(wrongSha256.Wait(), 3);
    // The message names the SHA-256 actually computed, here the package's real one.
    EXPECT_NE(wrongSha256.Err().find("SHA-256 " + packageSha256), std::string::npos) << wrongSha256.Err();
}

TEST_F(FetchToolTest, FailedDownloadExitsWithItsPair)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"status": 404})");
    FetchRun run(Arguments("failed.bin"), "failed");
    // Exit 2 with the engine's own pair printed; stderr adds the HTTP reason and that no source
    // remains.
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_EQ(run.Out(), "et=3 ec=809\n");
    // The person at the terminal reads why, not only the pair.
    EXPECT_NE(run.Err().find(" failed: HTTP status 404\n"), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("vnmini-fetch: no source is left to download from\n"), std::string::npos) << run.Err();
}

TEST_F(FetchToolTest, KilledAndRestartedFetchResumesFetchingAgainAtMostTheBlocksInFlight)
{
    auto options = testsupport::LocalDeployment::TestOptions();
    // An 8 MiB package under a rate limit keeps each run slow enough to be killed mid-transfer.
    options.packageSize = 8ULL << 20;
    StartDeployment(options);
    deployment.SetSwitch("download", R"({"rate_limit": 4000000})");
    const int kills = 3;
    for (int kill = 1; kill <= kills; ++kill) {
        FetchRun run(Arguments("killed.bin"), "kill" + std::to_string(kill));
        // Kill k waits for 2k-1 finished answers (1, 3, 5) and sleeps 97·k ms, so each kill lands
        // at a different point in the transfer.
        AwaitAnswers(static_cast<std::size_t>(kill) * 2 - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(97 * kill));
        run.Kill();
        EXPECT_EQ(run.Wait(), 137);
        ExpectMetaClaimsOnlyWrittenBytes("killed.bin");
    }
    deployment.SetSwitch("download", "{}");
    FetchRun last(Arguments("killed.bin"), "kill-last");
    EXPECT_EQ(last.Wait(), 0) << last.Err();
    EXPECT_EQ(FileMd5(HostPath("killed.bin")), deployment.Info().packageMd5);
    // Each kill may lose at most the blocks in flight, so the total served stays within one HTTP
    // block per kill above the package size.
    EXPECT_LE(ServedBytes(), package.size() + kills * CDownloadTask::kHttpBlockBytes);
    // substr(6) skips "bytes=" in the last range header; a start above zero shows the final run
    // resumed rather than starting over.
    EXPECT_GT(std::stoll(PackageRequests("download").back()["range"].asString().substr(6)), 0);
}

// The only named source lies from its second block on: every run drops it, the CDN finishes,
// and whenever a run is killed the meta file claims only right bytes, so no resume keeps one.
TEST_F(FetchToolTest, KilledFetchWithALyingSourceNeverKeepsABadBlock)
{
    auto options = testsupport::LocalDeployment::TestOptions();
    options.packageSize = 8ULL << 20;
    StartDeployment(options);
    const std::filesystem::path list = HostPath("package.blocks");
    // The block list describes the true package so the tool can verify each block as it arrives.
    std::ofstream(list, std::ios::binary) << BlockList::Describe(package);
    deployment.SetSwitch("download", R"({"lie": {"from": 1310720}, "rate_limit": 4000000})");
    deployment.SetSwitch("cdn", R"({"rate_limit": 4000000})");
    const auto arguments = Arguments("lied.bin", {"--blocks", list.string(), "--cdn", deployment.Info().cdnHost});
    const int kills = 2;
    for (int kill = 1; kill <= kills; ++kill) {
        FetchRun run(arguments, "lied" + std::to_string(kill));
        // Run k is killed once the CDN has answered k package requests, so the kill falls after
        // the lying source was dropped.
        ASSERT_TRUE(deployment.WaitForRequestLog(
            [this, kill](const auto&) { return PackageRequests("cdn").size() >= static_cast<std::size_t>(kill); }));
        run.Kill();
        EXPECT_EQ(run.Wait(), 137);
        ExpectMetaClaimsOnlyWrittenBytes("lied.bin");
    }
    FetchRun last(arguments, "lied-last");
    EXPECT_EQ(last.Wait(), 0) << last.Err();
    // The final run must report the lying source by its address and still produce the right file.
    EXPECT_NE(last.Err().find("source " + deployment.Info().address + " sent a block with wrong bytes"),
              std::string::npos)
        << last.Err();
    EXPECT_EQ(FileMd5(HostPath("lied.bin")), deployment.Info().packageMd5);
}

TEST_F(FetchToolTest, InterruptCancelsKeepingTheResumeData)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"rate_limit": 1000000})");
    FetchRun run(Arguments("interrupted.bin"), "interrupt");
    AwaitAnswers(1);
    run.Interrupt();
    // SIGINT ends with 130 and no pair on stdout; the data file stays and its meta file must still
    // be consistent.
    EXPECT_EQ(run.Wait(), 130);
    EXPECT_EQ(run.Out(), "");
    EXPECT_TRUE(std::filesystem::exists(HostPath("interrupted.bin.tvdt")));
    ExpectMetaClaimsOnlyWrittenBytes("interrupted.bin");
}

// The first run renames its data file over OUTPUT while a second one would still write into it;
// the second must give up at once instead.
TEST_F(FetchToolTest, SecondFetchOnTheSameOutputFailsAtOnceAndTheFirstFinishes)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"rate_limit": 1000000})");
    FetchRun first(Arguments("shared.bin"), "shared-first");
    AwaitAnswers(1);
    // The second run starts while the first is still writing under the rate limit and must fail at
    // once with exit 4 and its pair.
    FetchRun second(Arguments("shared.bin"), "shared-second");
    EXPECT_EQ(second.Wait(), 4);
    EXPECT_EQ(second.Out(), "et=1 ec=33\n");
    EXPECT_NE(second.Err().find("another download is writing"), std::string::npos) << second.Err();
    // Lifting the limit lets the first run finish and rename its data file over the output.
    deployment.SetSwitch("download", "{}");
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(FileMd5(HostPath("shared.bin")), deployment.Info().packageMd5);
    EXPECT_FALSE(std::filesystem::exists(HostPath("shared.bin.tvdt")));
}

TEST_F(FetchToolTest, OutputOfTheRightSizeButTheWrongMd5IsMovedAsideAndFetchedAgain)
{
    StartDeployment();
    // An output of the right size but the wrong content is renamed to .bad unchanged, and the
    // whole package is fetched again.
    const std::string wrong(package.size(), 'x');
    std::ofstream(HostPath("stale.bin"), std::ios::binary) << wrong;
    FetchRun run(Arguments("stale.bin"), "stale");
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_NE(run.Err().find("moved to " + HostPath("stale.bin.bad").string()), std::string::npos) << run.Err();
    EXPECT_EQ(FileMd5(HostPath("stale.bin")), deployment.Info().packageMd5);
    EXPECT_TRUE(testsupport::ReadFileBytes(HostPath("stale.bin.bad")) == wrong);
    EXPECT_EQ(ServedBytes(), package.size());
}

// A write that fails for want of space ends the download at once (no source could help),
// removes what only holds space, and says why.
TEST_F(FetchToolTest, FullDiskEndsTheFetchAtOnceWithTheReason)
{
    StartDeployment();
    // A full disk gives exit 4 with its pair and leaves neither the data file, its meta file nor
    // the output.
    const auto expectDiskFull = [this](FetchRun& run, const std::string& name) {
        EXPECT_EQ(run.Wait(), 4);
        EXPECT_EQ(run.Out(), "et=1 ec=112\n");
        EXPECT_NE(run.Err().find("disk full"), std::string::npos) << run.Err();
        EXPECT_FALSE(std::filesystem::exists(HostPath(name + ".tvdt")));
        EXPECT_FALSE(std::filesystem::exists(HostPath(name + ".tvdt.tvmt")));
        EXPECT_FALSE(std::filesystem::exists(HostPath(name)));
    };
    // No room for the data file at all.
    FetchRun fresh(Arguments("full.bin"), "full-fresh", 1 << 20);
    expectDiskFull(fresh, "full.bin");
    EXPECT_TRUE(PackageRequests("download").empty());

    // Room for the data file's first part only: the write past it fails mid-download.
    deployment.SetSwitch("download", R"({"rate_limit": 1000000})");
    // A first run is interrupted after one answer so the resumed run starts with a partial data
    // file.
    FetchRun started(Arguments("half.bin"), "half-started");
    AwaitAnswers(1);
    started.Interrupt();
    ASSERT_EQ(started.Wait(), 130);
    deployment.SetSwitch("download", "{}");
    const std::size_t before = PackageRequests("download").size();
    // The resumed run fails mid-download with a 2 MiB cap and may make at most two more package
    // requests before giving up.
    FetchRun resumed(Arguments("half.bin"), "half-resumed", 2 << 20);
    expectDiskFull(resumed, "half.bin");
    EXPECT_LE(PackageRequests("download").size(), before + 2);
}

}  // namespace
}  // namespace enginetests
