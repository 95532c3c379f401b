/*
 * Runs the package installer end to end inside a sandbox that maps drive D:, the registry and
 * special folders into a per-test home. It uses a sample package and a sample launcher, and each
 * run appends a JSON line to a record file. Each test builds a job, calls PackageInstaller::Run
 * with an observer that logs its callbacks as strings, and then checks the event sequence, the
 * files on the mapped drive, the profile files, the run record and what LauncherDetector finds.
 * The replacement tests start a program from the install directory first, to see whether the
 * install ends it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/LauncherDetector.h"
#include "app/PackageInstaller.h"
#include "platform/CurrentThread.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/ProfileFile.h"
#include "platform/RegistryKey.h"
#include "platform/ScopedEnvironment.h"
#include "platform/ShellFolders.h"
#include "platform/TextConversion.h"
#include "support/InstallerSandbox.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"
#include "util/CommonUtils.h"
#include "util/Md5.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnvironment;

// Logs each callback in order as a short string, so a test compares the whole sequence at once. A
// failure becomes "failed <kind as integer>:<code>", and a nonzero launch error is appended to
// "done". WaitForFinishDisplay always answers true.
class RecordingObserver : public IPackageInstallObserver {
public:
    void OnPackageDamaged() override { events.push_back("damaged"); }
    void OnInstalling() override { events.push_back("installing"); }
    bool WaitForFinishDisplay() override
    {
        events.push_back("finishing");
        return true;
    }
    void OnInstallFailed(InstallFailure failure, std::uint32_t code) override
    {
        events.push_back("failed " + std::to_string(static_cast<int>(failure)) + ":" + std::to_string(code));
    }
    void OnInstallDone(std::uint32_t launchError) override
    {
        events.push_back(launchError == 0 ? "done" : "done, launch error " + std::to_string(launchError));
    }

    std::vector<std::string> events;
};

// A missing file gives an empty string rather than throwing, so a comparison against it simply
// fails.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Runs of the sample launcher, which it records asynchronously after being started.
std::vector<Json::Value> LauncherRuns(const fs::path& record, std::size_t expected)
{
    // Polls up to 500 times, 10 ms apart, which is about five seconds, for at least the expected
    // number of lines. Afterwards it returns whatever is there, which may be fewer, so callers
    // assert the count.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(record) && testsupport::ReadJsonLines(record).size() >= expected) {
            break;
        }
        platform::Sleep(10);
    }
    return fs::exists(record) ? testsupport::ReadJsonLines(record) : std::vector<Json::Value>{};
}

std::wstring ProfileValue(const std::wstring& file, const wchar_t* section, const wchar_t* key)
{
    // The "<missing>" default shows an absent key or file apart from an empty value.
    return platform::GetPrivateProfileString(section, key, L"<missing>", file, 2048);
}

// Each test gets its own home (registry, special folders), drive D: and launcher record.
class PackageInstallerTest : public ::testing::Test {
protected:
    // The sample package, downloaded into D:\Downloads.
    PackageInstallJob DownloadedJob()
    {
        // Each call copies the sample package into the mapped D:\Downloads. copy_file fails if the
        // file already exists, which is why tests that call this again first remove the mapped
        // drive.
        fs::create_directories(sandbox_.Root() / "d" / "Downloads");
        fs::copy_file(VNMINI_SAMPLE_PACKAGE, PackageHostPath());
        PackageInstallJob job;
        job.installDir = L"D:\\Games\\TovikVarnel";
        job.packagePath = L"D:\\Downloads\\tvinstaller.exe";
        // The digest is computed from the D: path through the sandbox mapping, so the job passes
        // the check unless a test changes it.
        job.expectedMd5 = platform::Utf8ToWide(*Md5::FileHex(job.packagePath));
        job.tag = L"vn-2017";
        job.gameId = 1008;
        return job;
    }

    fs::path PackageHostPath() const { return sandbox_.Root() / "d" / "Downloads" / "tvinstaller.exe"; }
    fs::path InstallHostDir() const { return sandbox_.Root() / "d" / "Games" / "TovikVarnel"; }
    fs::path Record() const { return sandbox_.RunRecord(); }

    // Root()/"d" is the host folder that D: maps to for the test's lifetime.
    testsupport::InstallerSandbox sandbox_;
};

TEST_F(PackageInstallerTest, InstallsRecordsTheLauncherStartsItAndDeletesThePackage)
{
    PackageInstallJob job = DownloadedJob();
    // An uppercase digest is still accepted, because the test expects a successful install.
    for (wchar_t& c : job.expectedMd5) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    // This flag is what writes StartupWithOS=1 into preference.ini.
    job.startWithSystem = true;
    RecordingObserver observer;

    PackageInstaller::Run(job, observer);

    EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", "finishing", "done"}));
    EXPECT_TRUE(fs::exists(InstallHostDir() / "TovikLauncher.exe"));
    // The tag is stored as UTF-8 with a byte order mark in front.
    EXPECT_EQ(ReadBytes(InstallHostDir() / "tg.id"), "\xEF\xBB\xBFvn-2017");
    EXPECT_EQ(ProfileValue(L"D:\\Games\\TovikVarnel\\preference.ini", L"Config", L"StartupWithOS"), L"1");
    const std::wstring exe = L"D:\\Games\\TovikVarnel\\TovikLauncher.exe";
    for (const std::wstring& file :
         {CommonUtils::SpecialFolder(platform::kCsidlCommonAppData) + L"\\TovikLaucher.ini",
          CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher\\TovikLaucher.ini"}) {
        EXPECT_EQ(ProfileValue(file, L"Tovik-Launcher", L"InstallPath"), exe) << file;
        EXPECT_EQ(ProfileValue(file, L"Tovik-Launcher", L"SouiInstallPath"), exe) << file;
    }
    // A successful install deletes the downloaded package.
    EXPECT_FALSE(fs::exists(PackageHostPath()));

    // There are two runs: the package unpacking into the install directory, then the new launcher
    // started with -i, the game id and -d.
    const std::vector<Json::Value> runs = LauncherRuns(Record(), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["args"][1].asString(), "/unpack=D:\\Games\\TovikVarnel");
    EXPECT_EQ(runs[1]["program"].asString(), (InstallHostDir() / "TovikLauncher.exe").string());
    ASSERT_EQ(runs[1]["args"].size(), 3u);
    EXPECT_EQ(runs[1]["args"][0].asString(), "-i");
    EXPECT_EQ(runs[1]["args"][1].asString(), "1008");
    EXPECT_EQ(runs[1]["args"][2].asString(), "-d");

    // Detection after the install finds the launcher through what Run wrote.
    const LauncherDetector::Result detected = LauncherDetector::DetectLauncher();
    EXPECT_TRUE(detected.found);
    EXPECT_EQ(detected.launcherExe, exe);
    EXPECT_EQ(detected.installDir, L"D:\\Games\\TovikVarnel");
}

TEST_F(PackageInstallerTest, ADamagedOrMissingPackageIsReportedAndNothingIsInstalled)
{
    PackageInstallJob damaged = DownloadedJob();
    // A well-formed digest that does not match and a path that does not exist both give only
    // "damaged". There is no "installing", and neither the package nor the install directory is
    // touched.
    damaged.expectedMd5 = L"0123456789abcdef0123456789abcdef";
    PackageInstallJob missing = damaged;
    missing.packagePath = L"D:\\Downloads\\gone.exe";

    for (const PackageInstallJob& job : {damaged, missing}) {
        RecordingObserver observer;
        PackageInstaller::Run(job, observer);
        EXPECT_EQ(observer.events, std::vector<std::string>{"damaged"}) << job.packagePath;
    }
    EXPECT_TRUE(fs::exists(PackageHostPath()));
    EXPECT_FALSE(fs::exists(InstallHostDir()));
}

TEST_F(PackageInstallerTest, ReplacingEndsTheOldLauncherAndClearsItsFilesWithoutStartingTheNewOne)
{
    PackageInstallJob job = DownloadedJob();
    job.launcherInstalled = true;
    // Lowercase, forward slashes and a trailing slash still match the install directory, and the
    // cleanup below depends on that match.
    job.detectedLauncherDir = L"d:/games/TovikVarnel/";
    // With the tag "0", the absence of tg.id afterwards shows that the old one was removed and no
    // new one written.
    job.tag = L"0";
    job.startLauncher = false;
    fs::create_directories(InstallHostDir() / "bin");
    fs::create_directories(InstallHostDir() / "patch" / "old");
    std::ofstream(InstallHostDir() / "tg.id") << "old";
    std::ofstream(InstallHostDir() / "GameSettings.ini") << "[x]";
    std::ofstream(InstallHostDir() / "saves.dat") << "kept";
    fs::copy_file(VNMINI_SAMPLE_LAUNCHER, InstallHostDir() / "TovikLauncher.exe");
    std::unique_ptr<platform::Process> running;
    {
        // The variable exists only while the process is created. The old launcher inherits it and
        // keeps running, while programs that Run starts later do not.
        ScopedEnvironment stay("VNMINI_SAMPLE_STAY_MS", "60000");
        running = platform::CreateProcess(L"D:\\Games\\TovikVarnel\\TovikLauncher.exe",
                                          L"D:\\Games\\TovikVarnel\\TovikLauncher.exe -i \"1\" -d");
    }
    ASSERT_NE(running, nullptr);
    // Waiting for its record line makes sure the old launcher is running before the install.
    ASSERT_EQ(LauncherRuns(Record(), 1).size(), 1u);

    RecordingObserver observer;
    PackageInstaller::Run(job, observer);

    // Run has to have ended the old launcher, so it exits within 5 s.
    EXPECT_EQ(running->Wait(5000), platform::kWaitObject0);
    // With startLauncher false, the done event carries 4294967295, the largest 32-bit value, as
    // its launch error.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", "finishing", "done, launch error 4294967295"}));
    // bin, patch, tg.id and GameSettings.ini are cleared, while saves.dat, which is not among
    // them, stays.
    EXPECT_FALSE(fs::exists(InstallHostDir() / "bin"));
    EXPECT_FALSE(fs::exists(InstallHostDir() / "patch"));
    EXPECT_FALSE(fs::exists(InstallHostDir() / "tg.id"));
    EXPECT_FALSE(fs::exists(InstallHostDir() / "GameSettings.ini"));
    EXPECT_TRUE(fs::exists(InstallHostDir() / "saves.dat"));
    EXPECT_TRUE(fs::exists(InstallHostDir() / "TovikLauncher.exe"));
    EXPECT_FALSE(fs::exists(PackageHostPath()));
    // The old launcher's run and the package's, which was waited for; nothing starts the new
    // launcher, so no third run can come later.
    EXPECT_EQ(testsupport::ReadJsonLines(Record()).size(), 2u);
}

// A launcher detected elsewhere says nothing about the chosen directory: someone's data there
// is neither deleted nor are programs running from it ended. Nor is the detected directory
// touched once its launcher is gone.
TEST_F(PackageInstallerTest, OnlyTheDetectedLaunchersOwnDirectoryIsEverCleanedUp)
{
    struct Case {
        const char* name;
        std::wstring detectedDir;
        bool launcherThere;
    };
    for (const Case& c : {Case{"another directory", L"D:\\Old", true},
                          Case{"the directory, launcher gone", L"D:\\Games\\TovikVarnel", false}}) {
        // Removing the mapped drive each round lets DownloadedJob copy the package again and
        // clears what the last case left.
        fs::remove_all(sandbox_.Root() / "d");
        PackageInstallJob job = DownloadedJob();
        job.launcherInstalled = true;
        job.detectedLauncherDir = c.detectedDir;
        job.startLauncher = false;
        fs::create_directories(InstallHostDir() / "bin");
        fs::create_directories(InstallHostDir() / "patch");
        fs::create_directories(InstallHostDir() / "tools");
        for (const char* file : {"uninst.exe", "GameSettings.ini", "preference.ini", "bin/data", "patch/data"}) {
            std::ofstream(InstallHostDir() / file) << "someone's";
        }
        if (c.launcherThere) {
            fs::create_directories(sandbox_.Root() / "d" / "Old");
            fs::copy_file(VNMINI_SAMPLE_LAUNCHER, sandbox_.Root() / "d" / "Old" / "TovikLauncher.exe");
        }
        // tool.exe is a copy of the sample launcher running from the chosen directory. If Run
        // ended programs there, Wait(0) would not time out.
        fs::copy_file(VNMINI_SAMPLE_LAUNCHER, InstallHostDir() / "tools" / "tool.exe");
        std::unique_ptr<platform::Process> running;
        {
            ScopedEnvironment stay("VNMINI_SAMPLE_STAY_MS", "60000");
            running = platform::CreateProcess(L"D:\\Games\\TovikVarnel\\tools\\tool.exe", L"tool.exe");
        }
        ASSERT_NE(running, nullptr);

        RecordingObserver observer;
        PackageInstaller::Run(job, observer);

        EXPECT_EQ(running->Wait(0), platform::kWaitTimeout) << c.name;
        // The test ends tool.exe itself, so the next case starts with nothing running.
        running->Terminate(0);
        running->Wait(5000);
        for (const char* file : {"uninst.exe", "GameSettings.ini", "preference.ini", "bin/data", "patch/data"}) {
            EXPECT_EQ(ReadBytes(InstallHostDir() / file), "someone's") << c.name << ": " << file;
        }
        // The package still installs its launcher, even though nothing there was cleaned.
        EXPECT_TRUE(fs::exists(InstallHostDir() / "TovikLauncher.exe")) << c.name;
        // Removing the record keeps one case's runs apart from the next.
        fs::remove(Record());
    }
}

// A package that fails, or ends well without leaving a launcher, is no install: nothing points
// at a launcher that is not there, and nothing is started.
TEST_F(PackageInstallerTest, APackageThatFailsOrLeavesNoLauncherIsAFailedInstall)
{
    struct Case {
        const char* program;
        std::string expected;
    };
    // With their own digest, both programs pass the check, so the failure comes from running them.
    // The numbers are the failure kind as an integer and, for these two programs, their exit
    // status.
    for (const Case& c : {Case{"/bin/false", "failed 2:1"}, Case{"/bin/true", "failed 3:0"}}) {
        fs::remove_all(sandbox_.Root() / "d");
        PackageInstallJob job = DownloadedJob();
        // Overwriting is needed because DownloadedJob has already copied the sample package there.
        fs::copy_file(c.program, PackageHostPath(), fs::copy_options::overwrite_existing);
        job.expectedMd5 = platform::Utf8ToWide(*Md5::FileHex(job.packagePath));

        RecordingObserver observer;
        PackageInstaller::Run(job, observer);

        EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", c.expected})) << c.program;
        EXPECT_FALSE(LauncherDetector::DetectLauncher().found) << c.program;
        EXPECT_FALSE(fs::exists(InstallHostDir() / "tg.id")) << c.program;
    }
    fs::remove_all(sandbox_.Root() / "d");
    PackageInstallJob unchecked = DownloadedJob();
    // An empty expected digest counts as damaged, not as a reason to skip the check.
    unchecked.expectedMd5.clear();
    RecordingObserver observer;
    PackageInstaller::Run(unchecked, observer);
    EXPECT_EQ(observer.events, std::vector<std::string>{"damaged"});
}

// The package and the launcher get the directory that the installer itself uses: canonical,
// without the trailing separator that would escape the closing quote, and whole when it holds
// a blank.
TEST_F(PackageInstallerTest, ThePackageAndTheLauncherGetTheCanonicalDirectoryWhole)
{
    PackageInstallJob job = DownloadedJob();
    job.installDir = L"D:\\My Games\\x\\..\\..\\..\\Tovik Varnel\\";
    RecordingObserver observer;
    PackageInstaller::Run(job, observer);

    EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", "finishing", "done"}));
    const fs::path installed = sandbox_.Root() / "d" / "Tovik Varnel";
    EXPECT_TRUE(fs::exists(installed / "TovikLauncher.exe"));
    const std::vector<Json::Value> runs = LauncherRuns(Record(), 2);
    ASSERT_EQ(runs.size(), 2u);
    // The blank stays inside a single argument.
    EXPECT_EQ(runs[0]["args"][1].asString(), "/unpack=D:\\Tovik Varnel");
    EXPECT_EQ(runs[1]["program"].asString(), (installed / "TovikLauncher.exe").string());
    EXPECT_EQ(runs[1]["args"].size(), 3u);
}

TEST_F(PackageInstallerTest, ASilentInstallRewritesAnExistingStartWithSystemEntry)
{
    // The entry holds a quoted program followed by an argument, and RunEntryProgram returns only
    // the program path.
    ASSERT_TRUE(CommonUtils::SetRunEntry(L"Tovik-Launcher", L"\"C:\\Old\\TovikLauncher.exe\" --auto"));
    // Without the start-with-system flag the existing entry is left alone. With the flag, it is
    // rewritten to point at the new launcher.
    PackageInstaller::WriteLauncherConfig(L"D:\\Games\\TovikVarnel", false);
    EXPECT_EQ(CommonUtils::RunEntryProgram(L"Tovik-Launcher"), L"C:\\Old\\TovikLauncher.exe");
    PackageInstaller::WriteLauncherConfig(L"D:\\Games\\TovikVarnel", true);
    EXPECT_EQ(CommonUtils::RunEntryProgram(L"Tovik-Launcher"), L"D:\\Games\\TovikVarnel\\TovikLauncher.exe");
}

TEST_F(PackageInstallerTest, DetectionFallsThroughStaleLocationsToTheRegistry)
{
    const std::wstring staleFolder = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher";
    // A profile in common documents that points at a deleted launcher must not count as found.
    fs::create_directories(*platform::ToHostPath(staleFolder));
    platform::WritePrivateProfileString(L"Tovik-Launcher", L"InstallPath", L"D:\\Deleted\\TovikLauncher.exe",
                                        staleFolder + L"\\TovikLaucher.ini");
    EXPECT_FALSE(LauncherDetector::DetectLauncher().found);

    std::optional<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::Create(platform::RegistryRoot::CurrentUser, L"Software\\TovikLauncher", key),
              platform::kErrorSuccess);
    // The registry directory is reported even while it holds no launcher, but found stays false.
    key->SetValue(L"InstPath", {platform::kRegSz, L"D:\\Games\\Empty"});
    LauncherDetector::Result detected = LauncherDetector::DetectLauncher();
    EXPECT_FALSE(detected.found);
    EXPECT_EQ(detected.installDir, L"D:\\Games\\Empty");

    // Once the launcher exists in that directory, detection finds it.
    fs::create_directories(sandbox_.Root() / "d" / "Games" / "Empty");
    fs::copy_file(VNMINI_SAMPLE_LAUNCHER, sandbox_.Root() / "d" / "Games" / "Empty" / "TovikLauncher.exe");
    detected = LauncherDetector::DetectLauncher();
    EXPECT_TRUE(detected.found);
    EXPECT_EQ(detected.launcherExe, L"D:\\Games\\Empty\\TovikLauncher.exe");
}

}  // namespace
