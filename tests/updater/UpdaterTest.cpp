/*
 * Drives the Updater from start to finish on this thread against a local deployment server. Each
 * test starts the deployment, points the installer settings at it, creates an Updater that reports
 * to a RecordingListener, calls FetchNext, and pumps messages until the listener has a
 * configuration or download result. The listener stores every callback. At the configuration
 * report it also copies the single task in the download queue, which is how the tests see what the
 * engine was given. SetUp freezes time, and pumping pushes the frozen tick past any retry delay so
 * retries run at once. Tests with several cases shut down and reset the updater, clear the
 * listener and stop the deployment before the next StartDeployment.
 */
#include "updater/Updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deployment/Md5.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadTask.h"
#include "engine/DownloadTaskQueue.h"
#include "http/HttpBase.h"
#include "http/HttpMgr.h"
#include "http/HttpTransports.h"
#include "http/ResultPair.h"
#include "platform/MessageSending.h"
#include "platform/ScopedEnvironment.h"
#include "platform/TickCount.h"
#include "support/MessagePump.h"
#include "support/TestHome.h"
#include "text/StringUtils.h"
#include "thread/MainThreadDispatcher.h"
#include "tools/InstallerSettings.h"
#include "tools/LocalDeployment.h"
#include "updater/IGameEventListener.h"
#include "updater/SpareAddressTable.h"
#include "util/DeploymentData.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One OnConfigResult call as received. Tests compare et and ec with 0 for an accepted answer, or
// with kResultUser, kResultHttp and the kUserAnswer codes.
struct ConfigResult {
    std::int32_t et;
    std::int32_t ec;
    std::wstring version;
    std::wstring md5;
};

// One OnDownloadResult call. Tests expect an empty message on success and the updater's failure
// text otherwise.
struct DownloadResult {
    std::int32_t et;
    std::int32_t ec;
    std::wstring message;
};

// What the engine was given for the package, seen when the configuration step reports.
struct RegisteredTask {
    std::wstring url;
    std::vector<std::wstring> ipList;
    std::wstring cdnHost;
    // Tests expect 102400 with the default test options and 0 when ThirdCDNMinSpeed is removed
    // from the answer.
    std::int64_t cdnMinSpeed;
    std::int64_t size;
};

// Records events in arrival order so a test can count and inspect them after pumping. The vectors
// only grow, so tests reassign the whole listener between cases.
class RecordingListener : public IGameEventListener {
public:
    void OnProgress(std::int64_t total, std::int64_t complete, std::uint32_t, std::uint32_t reserved) override
    {
        progress.push_back({total, complete});
        // The third argument is ignored. A nonzero reserved value fails the test at the moment of
        // the call.
        EXPECT_EQ(reserved, 0u);
    }
    void OnDownloadResult(std::int32_t et, std::int32_t ec, const std::wstring& message) override
    {
        downloads.push_back({et, ec, message});
    }
    void OnConfigResult(std::int32_t et, std::int32_t ec, const std::wstring& version, const std::wstring& md5) override
    {
        configs.push_back({et, ec, version, md5});
        // The queue is read during the report because it is a process-wide singleton that tests
        // expect to be empty after Shutdown. This copy is the only later view of the registered
        // task.
        const auto& tasks = CDownloadTaskQueue::Instance()->Tasks();
        // A task is captured only when there is exactly one. When an answer is refused, none is
        // registered and `registered` stays empty, which the refusal tests assert.
        if (tasks.size() == 1) {
            const CDownloadTask* task = tasks.front();
            registered = RegisteredTask{task->Url(), task->IpList(), task->CdnHost(), task->CdnMinSpeed(),
                                        task->FileSize()};
        }
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<ConfigResult> configs;
    std::vector<DownloadResult> downloads;
    std::optional<RegisteredTask> registered;
};

// Converts the deployment's UTF-8 strings so they compare equal to the listener's wide strings.
std::wstring Wide(const std::string& text)
{
    return Utf8ToWide(text);
}

// A real command transport, download engine and dispatcher on this thread, the deployment's
// configuration URLs and name server, and the install directory D:\Games\Tovik (created, as
// the window does before it starts an update). Retry delays are skipped on a frozen tick.
class UpdaterTest : public ::testing::Test {
protected:
    // Maps drive D to a directory under the test root through VNMINI_DRIVES, in the form
    // "D=<path>". The mapping is held by drives_ for the fixture's lifetime, so kInstallDir
    // resolves inside InstallHostDir.
    UpdaterTest()
        : drives_("VNMINI_DRIVES", "D=" + Prepare(testsupport::TestRoot() / "d").string())
    {
    }

    // Static, so it can run in the member initializer and create the directory before the
    // environment names it.
    static fs::path Prepare(const fs::path& directory)
    {
        fs::create_directories(directory);
        return directory;
    }

    void SetUp() override
    {
        // TearDown undoes these steps in the reverse order.
        InitMainThreadDispatcher();
        InitCommandTransport();
        DAInit();
        // With the tick frozen at 1000, retry waits never end by themselves; SkipRetryDelays moves
        // the tick forward. A test that needs real timing calls UseRealTickCount.
        platform::FreezeTickCount(1000);
    }

    void TearDown() override
    {
        // The updater is shut down and destroyed first, while the transport, engine and dispatcher
        // it used still exist.
        if (updater) {
            updater->Shutdown();
            updater.reset();
        }
        DAUninit();
        ShutdownCommandTransport();
        ShutdownMainThreadDispatcher();
        // Settings, the spare address table and the clock go back to their defaults so the next
        // test starts clean. The deployment stops last.
        testsupport::RestoreInstallerDefaults();
        SpareAddressTable::GetInstance()->Reload();
        platform::UseRealTickCount();
        deployment.Stop();
    }

    void StartDeployment(deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions())
    {
        // Order matters here. The deployment must be running before its Info reaches the installer
        // settings, and the spare address table reloads from those settings.
        deployment.Start(options);
        testsupport::PointInstallerAt(deployment.Info());
        SpareAddressTable::GetInstance()->Reload();
        // The install directory is made before the Updater exists, as the window does.
        // ConfigFilesLeft also depends on it existing.
        fs::create_directories(InstallHostDir());
        updater = std::make_unique<Updater>(kInstallDir, &listener);
        // A return of 0 means success. This window is the target of the kMsgDownloadDone posts in
        // the tests below.
        ASSERT_EQ(updater->CreateMessageWindow(), 0u);
    }

    // Passed to every pump. If any request in either manager is waiting to retry, the frozen tick
    // jumps by kRetryDelayMs + 1, which is strictly past the delay. CheckRetries then starts the
    // retries that are due.
    static void SkipRetryDelays()
    {
        for (CHttpMgr* mgr : {CommandHttpMgr(), DownloadHttpMgr()}) {
            // A manager may not exist at that moment; it is skipped instead of dereferenced.
            if (mgr == nullptr) {
                continue;
            }
            const auto& requests = mgr->Requests();
            if (std::any_of(requests.begin(), requests.end(),
                            [](const CHttpBase* request) { return request->IsRetryWaiting(); })) {
                platform::AdvanceTickCount(CHttpBase::kRetryDelayMs + 1);
            }
            mgr->CheckRetries();
        }
    }

    // Returns whether done became true before the timeout, which is 60 seconds unless given. Retry
    // delays are skipped throughout.
    static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s)
    {
        return testsupport::PumpMessagesUntil(done, timeout, SkipRetryDelays);
    }

    // count is a minimum, so extra reports still end the wait. Tests then check the exact size.
    bool AwaitDownloadResult(std::size_t count = 1)
    {
        return PumpUntil([&] { return listener.downloads.size() >= count; });
    }

    static fs::path InstallHostDir() { return testsupport::TestRoot() / "d" / "Games" / "Tovik"; }

    // Configuration files the update module left in the install directory.
    static std::size_t ConfigFilesLeft()
    {
        std::size_t count = 0;
        // directory_iterator throws if the directory is missing, so this relies on StartDeployment
        // having created it.
        for (const auto& entry : fs::directory_iterator(InstallHostDir())) {
            // Only entries whose names start with vninstall_ count. Every test expects 0 after the
            // configuration step, whether it succeeded or failed.
            count += entry.path().filename().string().starts_with("vninstall_") ? 1 : 0;
        }
        return count;
    }

    // The Windows-style path the updater is given. Through the VNMINI_DRIVES mapping it is
    // InstallHostDir on the host.
    static constexpr const wchar_t* kInstallDir = L"D:\\Games\\Tovik";

    // Declared first, so the drive mapping outlives every other member during destruction.
    testsupport::ScopedEnvironment drives_;
    testsupport::LocalDeployment deployment;
    RecordingListener listener;
    // Declared last, so it is destroyed before the listener it was handed.
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterTest, ConfigurationFromTheFirstUrlLeadsToTheDownloadedPackage)
{
    StartDeployment();
    const deployment::DeploymentInfo& info = deployment.Info();
    // Slow enough to outlast the engine's once-a-second progress report, on the real clock.
    for (const char* source : {"download", "mirror1", "mirror2", "mirror3"}) {
        // Every source the package may come from is throttled, so the download cannot finish
        // before a progress report.
        deployment.SetSwitch(source, R"({"source_rate_limit": 600000})");
    }
    // Progress reports follow the real clock, and a frozen tick would hold them back.
    platform::UseRealTickCount();
    updater->FetchNext();
    ASSERT_TRUE(AwaitDownloadResult());

    ASSERT_EQ(listener.configs.size(), 1u);
    EXPECT_EQ(listener.configs[0].et, 0);
    EXPECT_EQ(listener.configs[0].version, Wide(info.version));
    EXPECT_EQ(listener.configs[0].md5, Wide(info.packageMd5));
    ASSERT_TRUE(listener.registered.has_value());
    EXPECT_EQ(listener.registered->url, Wide(info.packageUrl));
    EXPECT_EQ(listener.registered->size, static_cast<std::int64_t>(info.packageSize));
    EXPECT_EQ(listener.registered->cdnHost, Wide(info.cdnHost));
    EXPECT_EQ(listener.registered->cdnMinSpeed, info.cdnMinSpeed);
    // The engine receives the table's spare addresses as a list split at semicolons.
    EXPECT_EQ(listener.registered->ipList, SplitSemicolon(SpareAddressTable::GetInstance()->SpareAddresses()));

    ASSERT_EQ(listener.downloads.size(), 1u);
    EXPECT_EQ(listener.downloads[0].et, 0);
    EXPECT_EQ(listener.downloads[0].ec, 0);
    EXPECT_TRUE(listener.downloads[0].message.empty());
    EXPECT_EQ(deployment::Md5::Hex(testsupport::ReadFileBytes(InstallHostDir() / "tvinstaller.exe")), info.packageMd5);
    // The temporary name carries the version: for version v it is kInstallDir followed by
    // \tvinstaller_v.tmp.
    EXPECT_EQ(updater->TempPath(), L"D:\\Games\\Tovik\\tvinstaller_" + Wide(info.version) + L".tmp");
    EXPECT_FALSE(updater->Downloading());
    EXPECT_EQ(ConfigFilesLeft(), 0u);
    EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
    ASSERT_FALSE(listener.progress.empty());
    // The last report's total is the full package size.
    EXPECT_EQ(listener.progress.back().first, static_cast<std::int64_t>(info.packageSize));
    // A single request to the first configuration source shows that it answered without a retry.
    EXPECT_EQ(deployment.Requests("update-https").size(), 1u);
    // The second configuration URL is not asked; the block list beside it is.
    const auto update = deployment.Requests("update");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(update[0]["path"].asString(), "/tvinstaller.blocks");
}

// The package waits for its block list; a list that is not the one the configuration signed
// stops the download with the reason, and a mirror that lies costs a block, not the install.
TEST_F(UpdaterTest, TheBlockListIsCheckedBeforeTheDownloadAndStopsALyingMirror)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    options.configOverrides["BlockListSha256"] = std::string(64, '0');
    StartDeployment(options);
    updater->FetchNext();
    ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
    // A block list that does not match the signed hash is reported as a refused answer. Nothing is
    // registered.
    EXPECT_EQ(listener.configs[0].et, kResultUser);
    EXPECT_EQ(listener.configs[0].ec, kUserAnswerRefused);
    EXPECT_EQ(updater->Refusal(), L"the block list does not match BlockListSha256");
    EXPECT_FALSE(listener.registered.has_value());
    const auto update = deployment.Requests("update");
    EXPECT_TRUE(std::any_of(update.begin(), update.end(),
                            [](const auto& line) { return line["path"].asString() == "/tvinstaller.blocks"; }));
    // The download source got no request, so the check ran before any package byte was fetched.
    EXPECT_TRUE(deployment.Requests("download").empty());
    updater->Shutdown();
    updater.reset();
    // Assignment clears the recorded events but keeps the listener's address, which the next
    // Updater is given again.
    listener = RecordingListener();
    deployment.Stop();

    StartDeployment();
    // Whichever spare addresses the engine picks, they lie.
    for (const char* mirror : {"mirror1", "mirror2", "mirror3"}) {
        // Every mirror lies. The MD5 check below can only pass if the lying blocks were replaced
        // by good ones.
        deployment.SetSwitch(mirror, R"({"lie": {"every": 1}})");
    }
    updater->FetchNext();
    ASSERT_TRUE(AwaitDownloadResult());
    ASSERT_EQ(listener.configs.size(), 1u);
    EXPECT_EQ(listener.configs[0].et, 0);
    EXPECT_EQ(listener.downloads[0].et, 0);
    EXPECT_EQ(listener.downloads[0].ec, 0);
    EXPECT_EQ(deployment::Md5::Hex(testsupport::ReadFileBytes(InstallHostDir() / "tvinstaller.exe")),
              deployment.Info().packageMd5);
}

// What the configuration says decides what the engine is given.
TEST_F(UpdaterTest, ConfigurationVariantsReachTheEngine)
{
    // failingFirstSource names a source that answers 503. expectSslUrl picks which package URL the
    // task must carry.
    struct Case {
        const char* name;
        std::function<void(deployment::DeploymentOptions&)> configure;
        const char* failingFirstSource;
        bool expectSslUrl;
        std::int64_t expectedCdnMinSpeed;
    };
    const Case cases[] = {
        {"first URL fails, second answers", [](auto&) {}, "update-https", false, 102400},
        {"SSLUrl replaces Url", [](auto& options) { options.sslUrl = true; }, nullptr, true, 102400},
        {"missing ThirdCDNMinSpeed is 0",
         [](auto& options) { options.configOverrides["ThirdCDNMinSpeed"] = std::nullopt; }, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
        c.configure(options);
        if (c.failingFirstSource != nullptr) {
            options.faults[c.failingFirstSource].status = 503;
        }
        StartDeployment(options);
        const deployment::DeploymentInfo& info = deployment.Info();
        // Both download sources stall at once, so each case stops at the configuration report with
        // no finished package.
        deployment.SetSwitch("download", R"({"stall_after": 0})");
        deployment.SetSwitch("download-https", R"({"stall_after": 0})");
        updater->FetchNext();
        ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
        ASSERT_EQ(listener.configs.size(), 1u);
        EXPECT_EQ(listener.configs[0].et, 0);
        ASSERT_TRUE(listener.registered.has_value());
        EXPECT_EQ(listener.registered->url, Wide(c.expectSslUrl ? info.packageSslUrl : info.packageUrl));
        EXPECT_EQ(listener.registered->cdnMinSpeed, c.expectedCdnMinSpeed);
        EXPECT_EQ(ConfigFilesLeft(), 0u);
        if (c.failingFirstSource != nullptr) {
            // When the first source fails, the fallback "update" source must have been asked.
            EXPECT_FALSE(deployment.Requests("update").empty());
        }

        updater->Shutdown();
        updater.reset();
        listener = RecordingListener();
        EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
        deployment.Stop();
    }
}

// An answer is hostile until checked: a value that would become a path outside the install
// directory, a URL curl would read a local file through, a sparse file of any size or a package
// left unchecked refuses the whole answer, on every path, before anything is made or deleted.
TEST_F(UpdaterTest, HostileConfigurationValuesRefuseTheAnswerBeforeAnythingIsMade)
{
    // reason only has to appear somewhere in Refusal(), not match it whole.
    struct Case {
        const char* key;
        std::optional<std::string> value;
        const wchar_t* reason;
    };
    // Size is refused at 0, at -5 and at 70000000000 alike. Version is refused for separators,
    // "..", 300 characters or a control byte.
    const Case cases[] = {
        {"Version", "\\..\\..\\..\\victim", L"Version holds a path separator"},
        {"Version", "..", L"Version holds \"..\""},
        {"Version", std::string(300, 'v'), L"Version is longer than a file name may be"},
        {"Version", "1.0\x01", L"Version holds a control character"},
        {"Md5", std::nullopt, L"Md5 is missing or not 32 hexadecimal digits"},
        {"Md5", "0123456789abcdef0123456789abcdeg", L"Md5 is missing or not 32 hexadecimal digits"},
        {"Url", "file:///etc/passwd", L"Url is not an http or https URL"},
        {"Size", "0", L"Size \"0\" is not a size"},
        {"Size", "-5", L"Size \"-5\" is not a size"},
        {"Size", "70000000000", L"Size \"70000000000\" is not a size"},
        {"BlockList", "file:///etc/passwd", L"BlockList is not an http or https URL"},
        {"BlockListSha256", "abc", L"BlockListSha256 is missing or not 64 hexadecimal digits"},
    };
    fs::create_directories(testsupport::TestRoot() / "d");
    // This is the file the Version escape would reach. D:\Games\Tovik\tvinstaller_ followed by
    // \..\..\..\victim.tmp resolves to D:\victim.tmp, which is this file.
    std::ofstream(testsupport::TestRoot() / "d" / "victim.tmp", std::ios::binary) << "someone's";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string("=") + c.value.value_or("<none>"));
        deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
        options.configOverrides[c.key] = c.value;
        // SSLUrl is removed because it replaces Url, so the Url cases are what the updater
        // actually reads.
        options.configOverrides["SSLUrl"] = std::nullopt;
        StartDeployment(options);
        updater->FetchNext();
        ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));

        EXPECT_EQ(listener.configs[0].et, kResultUser);
        EXPECT_EQ(listener.configs[0].ec, kUserAnswerRefused);
        EXPECT_NE(updater->Refusal().find(c.reason), std::wstring::npos) << WideToUtf8(updater->Refusal());
        EXPECT_FALSE(listener.registered.has_value());
        // A request to update2 shows the refusal came only after every configuration path was
        // tried.
        EXPECT_FALSE(deployment.Requests("update2").empty()) << "every path was tried";
        EXPECT_TRUE(deployment.Requests("download").empty());
        EXPECT_EQ(ConfigFilesLeft(), 0u);
        // The install directory stays empty: the refusal comes before any temporary or
        // configuration file is written.
        EXPECT_EQ(fs::directory_iterator(InstallHostDir()), fs::directory_iterator()) << "nothing made";
        // The file outside the install directory keeps its contents after every case.
        EXPECT_EQ(testsupport::ReadFileBytes(testsupport::TestRoot() / "d" / "victim.tmp"), "someone's");

        updater->Shutdown();
        updater.reset();
        listener = RecordingListener();
        deployment.Stop();
    }
}

// Whatever path the answer took, only the publisher's current answer is used: an attacker on
// every configuration path at once gets nothing started and the reason names the failed check;
// the same attacker on the first path only is passed by the fallbacks. An honest answer with a
// byte-order mark or in UTF-16 is the same answer.
TEST_F(UpdaterTest, OnlyAVerifiedCurrentAnswerIsUsedWhateverPathItTook)
{
    // expectedEc applies only when every path carries the switch. With the first path alone, the
    // fallbacks must bring in an honest answer.
    struct Case {
        const char* switches;
        std::int32_t expectedEc;   // on every path; 0: accepted
        const wchar_t* reason;
    };
    const Case cases[] = {
        {R"({"config_attack": "tamper"})", kUserAnswerRefused, L"could not be verified: bad signature"},
        {R"({"config_attack": "strip_signature"})", kUserAnswerRefused, L"could not be verified: no signature section"},
        {R"({"config_attack": "foreign_key"})", kUserAnswerRefused, L"could not be verified: unknown key id"},
        {R"({"config_attack": "forged_key_id"})", kUserAnswerRefused, L"could not be verified: bad signature"},
        {R"({"config_attack": "expired"})", kUserAnswerRefused, L"could not be verified: expired"},
        {R"({"config_size": 209715200})", kUserAnswerTooLarge, L""},
        {R"({"config_encoding": "utf8-bom"})", 0, L""},
        {R"({"config_encoding": "utf16le-bom"})", 0, L""},
    };
    for (const Case& c : cases) {
        for (const bool everyPath : {true, false}) {
            SCOPED_TRACE(std::string(c.switches) + (everyPath ? " on every path" : " on the first path"));
            StartDeployment();
            for (const char* source : testsupport::LocalDeployment::kUpdateSources) {
                // With everyPath false, only kUpdateSources[0] gets the switch, so the later
                // sources serve the honest answer.
                if (everyPath || source == std::string(testsupport::LocalDeployment::kUpdateSources[0])) {
                    deployment.SetSwitch(source, c.switches);
                }
            }
            deployment.SetSwitch("download", R"({"stall_after": 0})");
            updater->FetchNext();
            ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));

            // A refusal is expected only when every path is bad and the case rejects the answer.
            // Encoding cases have ec 0 and pass on either route.
            const bool refused = everyPath && c.expectedEc != 0;
            EXPECT_EQ(listener.configs[0].ec, refused ? c.expectedEc : 0) << WideToUtf8(updater->Refusal());
            EXPECT_EQ(listener.registered.has_value(), !refused);
            if (refused) {
                EXPECT_NE(updater->Refusal().find(c.reason), std::wstring::npos) << WideToUtf8(updater->Refusal());
            } else {
                // An accepted answer must be the publisher's current one: its MD5 and SHA-256
                // equal the deployment's package hashes.
                EXPECT_EQ(listener.configs[0].md5, Wide(deployment.Info().packageMd5));
                EXPECT_EQ(updater->Configuration().sha256, Wide(deployment.Info().packageSha256));
            }
            EXPECT_EQ(ConfigFilesLeft(), 0u);

            updater->Shutdown();
            updater.reset();
            listener = RecordingListener();
            deployment.Stop();
        }
    }
}

// A replay of an older answer, validly signed, is refused once a newer one was accepted, in
// this run and the next; an unsigned answer passes only where the settings allow it.
TEST_F(UpdaterTest, AnOlderSerialIsRefusedAfterANewerAndUnsignedOnlyWhenAllowed)
{
    // Runs a whole fetch against a fresh deployment, with the switch on every source and downloads
    // stalled. It returns ec and the refusal text and leaves nothing running. Each call builds a
    // new Updater, so a later refusal shows the accepted serial outlives the updater.
    const auto fetch = [&](deployment::DeploymentOptions options, const char* switches) {
        StartDeployment(options);
        for (const char* source : testsupport::LocalDeployment::kUpdateSources) {
            deployment.SetSwitch(source, switches);
        }
        deployment.SetSwitch("download", R"({"stall_after": 0})");
        updater->FetchNext();
        EXPECT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
        const ConfigResult result = listener.configs.at(0);
        const std::wstring refusal = updater->Refusal();
        updater->Shutdown();
        updater.reset();
        listener = RecordingListener();
        deployment.Stop();
        return std::make_pair(result.ec, refusal);
    };
    auto options = testsupport::LocalDeployment::TestOptions();
    options.serial = 7;
    // Each run here also counts as a new run, so "in the next run" is covered.
    EXPECT_EQ(fetch(options, R"({"config_attack": "old_serial"})").first, 0) << "serial 6: nothing newer seen yet";
    // Accepting serial 7 is what makes the replay of 6 below fail.
    EXPECT_EQ(fetch(options, "{}").first, 0);
    const auto replayed = fetch(options, R"({"config_attack": "old_serial"})");
    EXPECT_EQ(replayed.first, kUserAnswerRefused);
    EXPECT_NE(replayed.second.find(L"its serial 6 is older than 7"), std::wstring::npos) << WideToUtf8(replayed.second);

    // Unsigned at serial 100, so only the missing signature can cause the refusal, not an old
    // serial.
    options.sign = false;
    options.serial = 100;
    const auto unsigned1 = fetch(options, "{}");
    EXPECT_EQ(unsigned1.first, kUserAnswerRefused);
    EXPECT_NE(unsigned1.second.find(L"no signature section"), std::wstring::npos);
    // From here on, unsigned answers are allowed. The tamper case shows signed answers are still
    // verified.
    DeploymentData::Current().SetAllowUnsigned(true);
    EXPECT_EQ(fetch(options, "{}").first, 0);
    EXPECT_EQ(fetch(options, R"({"config_attack": "tamper"})").first, kUserAnswerRefused)
        << "a signed answer is verified whatever the settings say";
}

TEST_F(UpdaterTest, AllThreeUrlsFailingReportTheLastPairAndStartNothing)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    options.faults["update-https"].status = 503;
    options.faults["update"].status = 502;
    options.faults["update2"].status = 404;
    StartDeployment(options);
    updater->FetchNext();
    ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
    // Pumping on after the report shows that no second report or task follows.
    testsupport::PumpMessagesFor(500ms, SkipRetryDelays);

    ASSERT_EQ(listener.configs.size(), 1u);
    EXPECT_EQ(listener.configs[0].et, kResultHttp);
    // The last source, update2, answered 404, so that pair is reported and the earlier 503 and 502
    // are not.
    EXPECT_EQ(listener.configs[0].ec, 404);
    // An index of 3 means all three configuration URLs were used up.
    EXPECT_EQ(updater->NextUrlIndex(), 3);
    EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
    EXPECT_TRUE(listener.downloads.empty());
    EXPECT_EQ(ConfigFilesLeft(), 0u);
}

// The engine's access-denied pair restarts the download once under the other temporary name;
// the second is reported, and a late duplicate of it changes nothing.
TEST_F(UpdaterTest, AccessDeniedIsRetriedOnceAsTmptmpThenReported)
{
    StartDeployment();
    deployment.SetSwitch("download", R"({"stall_after": 0})");
    updater->FetchNext();
    ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
    ASSERT_TRUE(updater->TempPath().ends_with(L".tmp"));

    // Posts the engine's completion message straight to the message window, with et in WPARAM and
    // ec in LPARAM. It then pumps 100 ms so the message is handled.
    auto postCompletion = [&](std::int32_t et, std::int32_t ec) {
        ASSERT_TRUE(platform::PostMessage(updater->MessageWindow(), Updater::kMsgDownloadDone,
                                          static_cast<platform::WPARAM>(et), static_cast<platform::LPARAM>(ec)));
        testsupport::PumpMessagesFor(100ms, SkipRetryDelays);
    };
    // The pair 1, 5 is the access-denied case. The first time, the updater registers the download
    // again under .tmptmp and reports nothing.
    postCompletion(1, 5);
    EXPECT_TRUE(listener.downloads.empty());
    EXPECT_TRUE(updater->Downloading());
    EXPECT_TRUE(updater->TempPath().ends_with(L".tmptmp"));
    EXPECT_EQ(CDownloadTaskQueue::Instance()->Tasks().size(), 1u);

    // The second time, the pair is reported with its failure message and the task is removed.
    postCompletion(1, 5);
    ASSERT_EQ(listener.downloads.size(), 1u);
    EXPECT_EQ(listener.downloads[0].et, 1);
    EXPECT_EQ(listener.downloads[0].ec, 5);
    EXPECT_EQ(listener.downloads[0].message, L"安装失败");
    EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());

    // A third post of the same pair adds no report.
    postCompletion(1, 5);
    EXPECT_EQ(listener.downloads.size(), 1u);
}

// The window stops an update whose download is under way: the engine forgets the task, the
// message window is gone, and an answer arriving afterwards finds nobody.
TEST_F(UpdaterTest, ShutdownStopsTheDownloadAndLateMessagesAreHarmless)
{
    StartDeployment();
    // The download stalls partway, so it is still under way when Shutdown runs.
    deployment.SetSwitch("download", R"({"stall_after": 65536})");
    updater->FetchNext();
    ASSERT_TRUE(PumpUntil([&] { return !listener.configs.empty(); }));
    const platform::HWND window = updater->MessageWindow();

    updater->Shutdown();
    EXPECT_TRUE(CDownloadTaskQueue::Instance()->Tasks().empty());
    // PostMessage fails because Shutdown destroyed the message window. No completion can reach the
    // updater afterwards.
    EXPECT_FALSE(platform::PostMessage(window, Updater::kMsgDownloadDone, 0, 0));
    testsupport::PumpMessagesFor(200ms, SkipRetryDelays);
    EXPECT_TRUE(listener.downloads.empty());
}

}  // namespace
