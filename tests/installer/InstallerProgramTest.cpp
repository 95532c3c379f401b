#include "app/InstallerProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/DisplayInput.h"
#include "platform/DisplayWindows.h"
#include "platform/NamedMutex.h"
#include "platform/PathMapping.h"
#include "platform/ProfileFile.h"
#include "platform/ShellFolders.h"
#include "platform/Process.h"
#include "platform/ScopedEnvironment.h"
#include "platform/TextConversion.h"
#include "platform/Timers.h"
#include "skinsupport/SkinTestSupport.h"
#include "support/InstallerSandbox.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"
#include "util/CommonUtils.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnvironment;

struct RunResult {
    std::uint32_t exitCode = 0;
    std::string output;
};

// The installer as a user starts it: a copy of the program in a folder of its own with its
// settings file beside it, on the headless display, against the local deployment.
class InstallerProgramTest : public ::testing::Test {
protected:
    InstallerProgramTest() : display_("VNMINI_DISPLAY", "headless") {}

    void StartDeployment(deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions())
    {
        deployment.Start(options);
        const deployment::DeploymentInfo& info = deployment.Info();
        fs::create_directories(sandbox_.Root() / "app");
        fs::copy_file(VNMINI_INSTALLER_PROGRAM, Program());
        std::string urls;
        for (const std::string& url : info.configUrls) {
            urls += (urls.empty() ? "" : ";") + url;
        }
        std::ofstream settings(sandbox_.Root() / "app" / "vnminiinstall.ini", std::ios::binary);
        settings << "[Debug]\r\nLog=1\r\n[Deployment]\r\nConfigUrls=" << urls << "\r\nLogUrl=" << info.logUrl
                 << "\r\nNameServers=" << info.dnsAddress << "\r\nResolvers=" << info.dnsAddress
                 << "\r\nDnsPort=" << info.dnsPort << "\r\n";
    }

    fs::path Program() const { return sandbox_.Root() / "app" / "vnminiinstall"; }

    // Runs the installer through a shell, with standard error on a terminal when asked.
    RunResult Run(const std::string& arguments, bool onTerminal = false, const std::string& prefix = "")
    {
        const fs::path output = sandbox_.Root() / "output.txt";
        const std::string command = prefix + Program().string() + " " + arguments;
        const std::string shellCommand =
            (onTerminal ? "script -qec '" + command + "' /dev/null" : command) + " > " + output.string() + " 2>&1";
        const auto process = platform::CreateProcess(L"Z:\\bin\\sh", L"sh -c \"" + platform::Utf8ToWide(shellCommand) + L"\"");
        EXPECT_NE(process, nullptr);
        RunResult result;
        if (!process) {
            return result;
        }
        EXPECT_EQ(process->Wait(120000), platform::kWaitObject0);
        process->GetExitCode(&result.exitCode);
        result.output = testsupport::ReadFileBytes(output);
        return result;
    }

    std::vector<Json::Value> LauncherRuns() const { return testsupport::AwaitLauncherRuns(sandbox_.RunRecord()); }

    testsupport::InstallerSandbox sandbox_;
    ScopedEnvironment display_;
    testsupport::LocalDeployment deployment;
};

TEST_F(InstallerProgramTest, SilentInstallRunsFromStartToTheLauncherAndSaysSo)
{
    StartDeployment();
    const RunResult result = Run("-h -i 2001", true);

    EXPECT_EQ(result.exitCode, 0u) << result.output;
    const fs::path installed = sandbox_.Root() / "TovikVarnel";
    EXPECT_NE(result.output.find("vnminiinstall: done: installed into"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(installed.string()), std::string::npos) << result.output;
    const std::vector<Json::Value> runs = LauncherRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["program"].asString(), (installed / "TovikLauncher.exe").string());
    EXPECT_EQ(runs[0]["args"][1].asString(), "2001");
    EXPECT_FALSE(fs::exists(installed / "tvinstaller.exe"));
    EXPECT_FALSE(fs::is_empty(sandbox_.Root() / "app" / "MiniLog"));
    // The download's report names the game the program was built for, whatever the option says.
    const std::vector<fs::path> reports = deployment.Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = testsupport::ReadFileBytes(reports[0]);
    EXPECT_NE(report.find("\"version\" : \"1.0.2|mini_downloader|GameId:1008\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"product_id\" : \"mini_downloader|id:1008\""), std::string::npos);
}

// A silent install that failed must not look like success to the script that ran it; the
// person at a terminal reads why.
TEST_F(InstallerProgramTest, FailedSilentInstallExitsNonZeroWithTheReason)
{
    deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
    options.configOverrides["Md5"] = "00000000000000000000000000000000";
    StartDeployment(options);

    // Without a terminal only the failure is written, for the script's log.
    const RunResult quiet = Run("-h");
    EXPECT_EQ(quiet.exitCode, static_cast<std::uint32_t>(InstallerProgram::kSilentFailureExitCode));
    EXPECT_EQ(quiet.output.rfind("vnminiinstall: failed: the downloaded package is damaged", 0), 0u) << quiet.output;
    EXPECT_EQ(quiet.output.find("downloading"), std::string::npos) << quiet.output;

    const RunResult onTerminal = Run("--hide", true);
    EXPECT_EQ(onTerminal.exitCode, static_cast<std::uint32_t>(InstallerProgram::kSilentFailureExitCode));
    EXPECT_NE(onTerminal.output.find("vnminiinstall: failed: the downloaded package is damaged"), std::string::npos)
        << onTerminal.output;
    EXPECT_TRUE(LauncherRuns().empty());
}

// A script learns why nothing was installed, and nothing that the network or the package got
// wrong is run or recorded: an attacker on every configuration path, the package's MD5 twin,
// a package that fails, a disk that fills up (a file size limit: at once, not after retries).
TEST_F(InstallerProgramTest, SilentFailuresNameTheirReasonAndRunAndRecordNothing)
{
    struct Case {
        const char* name;
        std::function<void(deployment::DeploymentOptions&)> configure;
        const char* reason;
        const char* prefix = "";
    };
    const Case cases[] = {
        {"attacker on every path",
         [](auto& options) {
             for (const char* source : testsupport::LocalDeployment::kUpdateSources) {
                 options.faults[source].configAttack = "foreign_key";
             }
         },
         "failed: the installer's configuration could not be verified: unknown key id"},
        {"collision twin",
         [](auto& options) {
             options.packageCollision = true;
             // Without a block list, so that the whole-file SHA-256 is what refuses the twin
             // (with one, every source is dropped at its first block).
             options.configOverrides["BlockList"] = std::nullopt;
             options.configOverrides["BlockListSha256"] = std::nullopt;
             for (const char* source : {"download", "download-https", "mirror1", "mirror2", "mirror3", "cdn"}) {
                 options.faults[source].packageTwin = true;
             }
         },
         "failed: the downloaded package is damaged"},
        {"failing package", [](auto& options) { options.packageExitCode = 3; },
         "failed: the package installer failed with exit code 3"},
        {"full disk", [](auto&) {}, "is full: the package needs 3.00 MB free; the partial download was removed",
         "trap '' XFSZ; exec prlimit --fsize=1000000:1000000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
        c.configure(options);
        StartDeployment(options);

        const RunResult result = Run("-h", false, c.prefix);

        EXPECT_EQ(result.exitCode, static_cast<std::uint32_t>(InstallerProgram::kSilentFailureExitCode));
        EXPECT_EQ(result.output.find("after 10 retries"), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(sandbox_.Root() / "TovikVarnel" / "tvinstaller.exe.tvdt"));
        EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
        EXPECT_TRUE(LauncherRuns().empty());
        EXPECT_FALSE(fs::exists(sandbox_.Root() / "TovikVarnel" / "TovikLauncher.exe"));
        const std::wstring documents = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments);
        EXPECT_FALSE(fs::exists(*platform::ToHostPath(documents + L"\\TovikLauncher\\TovikLaucher.ini")));
        deployment.Stop();
        fs::remove_all(sandbox_.Root() / "app");
        fs::remove_all(sandbox_.Root() / "TovikVarnel");
    }
}

// A launcher detected at D:\Old says nothing about D:\Data: installing there deletes none of
// its files and ends none of its programs, and D:\Old is left as it was.
TEST_F(InstallerProgramTest, SilentInstallBesideADetectedLauncherLeavesTheChosenDirectorysDataAlone)
{
    StartDeployment();
    const fs::path old = sandbox_.Root() / "d" / "Old";
    const fs::path data = sandbox_.Root() / "d" / "Data";
    fs::create_directories(old);
    fs::copy_file(VNMINI_SAMPLE_LAUNCHER, old / "TovikLauncher.exe");
    std::ofstream(old / "GameSettings.ini") << "old";
    const std::wstring folder = CommonUtils::SpecialFolder(platform::kCsidlCommonDocuments) + L"\\TovikLauncher";
    fs::create_directories(*platform::ToHostPath(folder));
    platform::WritePrivateProfileString(L"Tovik-Launcher", L"InstallPath", L"D:\\Old\\TovikLauncher.exe",
                                        folder + L"\\TovikLaucher.ini");
    for (const char* dir : {"bin", "patch", "tools"}) {
        fs::create_directories(data / dir);
    }
    for (const char* file : {"uninst.exe", "GameSettings.ini", "preference.ini", "bin/a", "patch/b"}) {
        std::ofstream(data / file) << "someone's";
    }
    fs::copy_file(VNMINI_SAMPLE_LAUNCHER, data / "tools" / "tool.exe");
    std::unique_ptr<platform::Process> tool;
    {
        ScopedEnvironment stay("VNMINI_SAMPLE_STAY_MS", "60000");
        tool = platform::CreateProcess(L"D:\\Data\\tools\\tool.exe", L"tool.exe");
    }
    ASSERT_NE(tool, nullptr);

    const RunResult result = Run("-h -r 0 -p 'D:\\Data'");

    EXPECT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_EQ(tool->Wait(0), platform::kWaitTimeout);
    tool->Terminate(0);
    tool->Wait(5000);
    for (const char* file : {"uninst.exe", "GameSettings.ini", "preference.ini", "bin/a", "patch/b"}) {
        EXPECT_EQ(testsupport::ReadFileBytes(data / file), "someone's") << file;
    }
    EXPECT_TRUE(fs::exists(data / "TovikLauncher.exe"));
    EXPECT_EQ(testsupport::ReadFileBytes(old / "GameSettings.ini"), "old");
}

// Without a display a window would wait for ever for a click no one can make; a command line
// the parser gave up on (it stops at "-5" and never sees "-h") ends up there too.
TEST_F(InstallerProgramTest, WithoutADisplayTheWindowIsNotWaitedForButExplained)
{
    StartDeployment();
    const RunResult result = Run("-i -5 -h", false, "env -u VNMINI_DISPLAY -u DISPLAY ");

    EXPECT_EQ(result.exitCode, static_cast<std::uint32_t>(InstallerProgram::kNoDisplayExitCode));
    EXPECT_NE(result.output.find("vnminiinstall: failed: no display answers"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("the command line was not understood"), std::string::npos) << result.output;
    EXPECT_TRUE(deployment.RequestLog().empty()) << "nothing was fetched";
}

TEST_F(InstallerProgramTest, SecondInstanceIsRefusedAndSilentlyWithHide)
{
    StartDeployment();
    const auto firstInstance = platform::NamedMutex::Create(InstallerProgram::kSingleInstanceName);
    ASSERT_NE(firstInstance, nullptr);

    // Exit 2, so that a script tells it from an install that ran.
    const RunResult silent = Run("-h");
    EXPECT_EQ(silent.exitCode, static_cast<std::uint32_t>(InstallerProgram::kAlreadyRunningExitCode));
    EXPECT_EQ(silent.output, "vnminiinstall: failed: another installer is already running\n");

    // Shown, the refusal is a message box; the user closes it.
    skintest::UseEmbeddedSkin();
    static std::wstring boxTitle;
    const auto timer = platform::SetTimer(nullptr, 0, 20, [](platform::HWND, platform::UINT, platform::UINT_PTR,
                                                             std::uint32_t) {
        const platform::HWND box = platform::GetFocus();
        if (box != nullptr && boxTitle.empty()) {
            boxTitle = platform::GetWindowText(box);
            platform::DeliverCloseRequest(box);
        }
    });
    EXPECT_EQ(InstallerProgram::Run({}), InstallerProgram::kAlreadyRunningExitCode);
    platform::KillTimer(nullptr, timer);
    EXPECT_EQ(boxTitle, L"提示信息");

    EXPECT_TRUE(deployment.RequestLog().empty()) << "nothing was fetched";
    EXPECT_TRUE(LauncherRuns().empty());
}

}  // namespace
