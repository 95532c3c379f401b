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

class RecordingObserver : public IPackageInstallObserver {
public:
    void OnPackageDamaged() override { events.push_back("damaged"); }
    void OnInstalling() override { events.push_back("installing"); }
    bool WaitForFinishDisplay() override
    {
        events.push_back("finishing");
        return true;
    }
    void OnInstallDone() override { events.push_back("done"); }

    std::vector<std::string> events;
};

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
    return platform::GetPrivateProfileString(section, key, L"<missing>", file, 2048);
}

// Each test gets its own home (registry, special folders), drive D: and launcher record.
class PackageInstallerTest : public ::testing::Test {
protected:
    // The sample package, downloaded into D:\Downloads.
    PackageInstallJob DownloadedJob()
    {
        fs::create_directories(sandbox_.Root() / "d" / "Downloads");
        fs::copy_file(VNMINI_SAMPLE_PACKAGE, PackageHostPath());
        PackageInstallJob job;
        job.installDir = L"D:\\Games\\TovikVarnel";
        job.packagePath = L"D:\\Downloads\\tvinstaller.exe";
        job.expectedMd5 = platform::Utf8ToWide(*Md5::FileHex(job.packagePath));
        job.tag = L"vn-2017";
        job.gameId = 1008;
        return job;
    }

    fs::path PackageHostPath() const { return sandbox_.Root() / "d" / "Downloads" / "tvinstaller.exe"; }
    fs::path InstallHostDir() const { return sandbox_.Root() / "d" / "Games" / "TovikVarnel"; }
    fs::path Record() const { return sandbox_.RunRecord(); }

    testsupport::InstallerSandbox sandbox_;
};

TEST_F(PackageInstallerTest, InstallsRecordsTheLauncherStartsItAndDeletesThePackage)
{
    PackageInstallJob job = DownloadedJob();
    for (wchar_t& c : job.expectedMd5) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    job.startWithSystem = true;
    RecordingObserver observer;

    PackageInstaller::Run(job, observer);

    EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", "finishing", "done"}));
    EXPECT_TRUE(fs::exists(InstallHostDir() / "TovikLauncher.exe"));
    EXPECT_EQ(ReadBytes(InstallHostDir() / "tg.id"), "\xEF\xBB\xBFvn-2017");
    EXPECT_EQ(ProfileValue(L"D:\\Games\\TovikVarnel\\preference.ini", L"Config", L"StartupWithOS"), L"1");
    const std::wstring exe = L"D:\\Games\\TovikVarnel\\TovikLauncher.exe";
    for (const std::wstring& file :
         {CommonUtils::SpecialFolder(platform::kCsidlCommonAppData) + L"\\TovikLaucher.ini",
          CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher\\TovikLaucher.ini"}) {
        EXPECT_EQ(ProfileValue(file, L"Tovik-Launcher", L"InstallPath"), exe) << file;
        EXPECT_EQ(ProfileValue(file, L"Tovik-Launcher", L"SouiInstallPath"), exe) << file;
    }
    EXPECT_FALSE(fs::exists(PackageHostPath()));

    const std::vector<Json::Value> runs = LauncherRuns(Record(), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]["args"][1].asString(), "/unpack=D:\\Games\\TovikVarnel");
    EXPECT_EQ(runs[1]["program"].asString(), (InstallHostDir() / "TovikLauncher.exe").string());
    ASSERT_EQ(runs[1]["args"].size(), 3u);
    EXPECT_EQ(runs[1]["args"][0].asString(), "-i");
    EXPECT_EQ(runs[1]["args"][1].asString(), "1008");
    EXPECT_EQ(runs[1]["args"][2].asString(), "-d");

    const LauncherDetector::Result detected = LauncherDetector::DetectLauncher();
    EXPECT_TRUE(detected.found);
    EXPECT_EQ(detected.launcherExe, exe);
    EXPECT_EQ(detected.installDir, L"D:\\Games\\TovikVarnel");
}

TEST_F(PackageInstallerTest, ADamagedOrMissingPackageIsReportedAndNothingIsInstalled)
{
    PackageInstallJob damaged = DownloadedJob();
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
        ScopedEnvironment stay("VNMINI_SAMPLE_STAY_MS", "60000");
        running = platform::CreateProcess(L"D:\\Games\\TovikVarnel\\TovikLauncher.exe",
                                          L"D:\\Games\\TovikVarnel\\TovikLauncher.exe -i \"1\" -d");
    }
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(LauncherRuns(Record(), 1).size(), 1u);

    RecordingObserver observer;
    PackageInstaller::Run(job, observer);

    EXPECT_EQ(running->Wait(5000), platform::kWaitObject0);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"installing", "finishing", "done"}));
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

TEST_F(PackageInstallerTest, ASilentInstallRewritesAnExistingStartWithSystemEntry)
{
    ASSERT_TRUE(CommonUtils::SetRunEntry(L"Tovik-Launcher", L"\"C:\\Old\\TovikLauncher.exe\" --auto"));
    PackageInstaller::WriteLauncherConfig(L"D:\\Games\\TovikVarnel", false);
    EXPECT_EQ(CommonUtils::RunEntryProgram(L"Tovik-Launcher"), L"C:\\Old\\TovikLauncher.exe");
    PackageInstaller::WriteLauncherConfig(L"D:\\Games\\TovikVarnel", true);
    EXPECT_EQ(CommonUtils::RunEntryProgram(L"Tovik-Launcher"), L"D:\\Games\\TovikVarnel\\TovikLauncher.exe");
}

TEST_F(PackageInstallerTest, DetectionFallsThroughStaleLocationsToTheRegistry)
{
    const std::wstring staleFolder = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher";
    fs::create_directories(*platform::ToHostPath(staleFolder));
    platform::WritePrivateProfileString(L"Tovik-Launcher", L"InstallPath", L"D:\\Deleted\\TovikLauncher.exe",
                                        staleFolder + L"\\TovikLaucher.ini");
    EXPECT_FALSE(LauncherDetector::DetectLauncher().found);

    std::optional<platform::RegistryKey> key;
    ASSERT_EQ(platform::RegistryKey::Create(platform::RegistryRoot::CurrentUser, L"Software\\TovikLauncher", key),
              platform::kErrorSuccess);
    key->SetValue(L"InstPath", {platform::kRegSz, L"D:\\Games\\Empty"});
    LauncherDetector::Result detected = LauncherDetector::DetectLauncher();
    EXPECT_FALSE(detected.found);
    EXPECT_EQ(detected.installDir, L"D:\\Games\\Empty");

    fs::create_directories(sandbox_.Root() / "d" / "Games" / "Empty");
    fs::copy_file(VNMINI_SAMPLE_LAUNCHER, sandbox_.Root() / "d" / "Games" / "Empty" / "TovikLauncher.exe");
    detected = LauncherDetector::DetectLauncher();
    EXPECT_TRUE(detected.found);
    EXPECT_EQ(detected.launcherExe, L"D:\\Games\\Empty\\TovikLauncher.exe");
}

}  // namespace
