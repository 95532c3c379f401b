/*
 * Runs the whole MainApp against a local deployment whose name server answers the carrier probe.
 * Each test writes a settings file and reads the MiniLog directory, both beside the running test
 * program; the fixture deletes them before and after every test. The probe's result is always
 * logged, so tests wait for that log line to know the answer has been handled. Logs are deciphered
 * with ReadLogRecords, and in one test also with the dump program. TearDown uninitialises the app
 * before stopping the deployment.
 */
#include "app/MainApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/DownloadLog.h"
#include "http/HttpTransports.h"
#include "logger/LogCipher.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/TextConversion.h"
#include "support/MessagePump.h"
#include "support/TestHome.h"
#include "tools/LocalDeployment.h"
#include "updater/SpareAddressTable.h"
#include "util/DeploymentData.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path ModuleHostDirectory()
{
    // The program's directory is found through the Linux /proc/self/exe link.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path SettingsFile()
{
    return ModuleHostDirectory() / "vnminiinstall.ini";
}

fs::path LogDirectory()
{
    return ModuleHostDirectory() / "MiniLog";
}

std::vector<fs::path> LogFiles()
{
    // An absent log directory yields an empty list rather than an exception from
    // directory_iterator.
    std::vector<fs::path> files;
    if (fs::exists(LogDirectory())) {
        for (const auto& entry : fs::directory_iterator(LogDirectory())) {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::vector<std::wstring> LogLinesContaining(const std::wstring& text)
{
    std::vector<std::wstring> found;
    for (const fs::path& file : LogFiles()) {
        // Every record of every log file is deciphered and searched; matching lines accumulate
        // across files.
        for (const std::wstring& line : ReadLogRecords(testsupport::ReadFileBytes(file)).lines) {
            if (line.find(text) != std::wstring::npos) {
                found.push_back(line);
            }
        }
    }
    return found;
}

// The program's settings file and log directory beside the test program, removed afterwards;
// the carrier probe asks the local deployment's name server.
class MainAppTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveModuleFiles(); }

    void TearDown() override
    {
        MainApp::GetInstance()->Uninit();
        deployment.Stop();
        RemoveModuleFiles();
    }

    static void RemoveModuleFiles()
    {
        fs::remove(SettingsFile());
        fs::remove_all(LogDirectory());
    }

    void StartDeployment(const std::string& carrierAnswer,
                         const std::map<std::string, std::vector<std::string>>& dnsTable = {})
    {
        deployment::DeploymentOptions options = testsupport::LocalDeployment::TestOptions();
        options.carrierAnswer = carrierAnswer;
        options.dnsTable = dnsTable;
        deployment.Start(options);
    }

    // [Debug] Log and the deployment section pointing the probe at the running deployment.
    void WriteSettings(const std::string& debugSection, const std::string& probeHost = "carrier-probe.vnmini.localhost")
    {
        // Any earlier settings file is overwritten; lines end with "\r\n".
        std::ofstream settings(SettingsFile(), std::ios::binary);
        settings << debugSection << "\r\n[Deployment]\r\nNameServers=" << deployment.Info().dnsAddress
                 << "\r\nDnsPort=" << deployment.Info().dnsPort << "\r\nProbeHost=" << probeHost << "\r\n";
    }

    // Runs the loop until the probe's answer was handled (it is logged either way).
    static bool AwaitProbeResult(std::size_t handled)
    {
        // handled counts matching lines across all log files, so callers pass a running total. The
        // result is false if 10 seconds pass first.
        return testsupport::PumpMessagesUntil(
            [&] { return LogLinesContaining(L"OnSpareDNSResult").size() >= handled; }, 10s);
    }

    testsupport::LocalDeployment deployment;
};

TEST_F(MainAppTest, LogSettingDecidesWhetherTheEncipheredLogIsWritten)
{
    StartDeployment("4.4.4.4");
    // An empty file, Log=0, a [Debug] section without Log, and no settings file at all must all
    // leave the log directory uncreated.
    for (const char* debugSection : std::initializer_list<const char*>{"", "[Debug]\r\nLog=0", "[Debug]\r\nOther=1", nullptr}) {
        if (debugSection != nullptr) {
            WriteSettings(debugSection);
        }
        MainApp::GetInstance()->Init(nullptr);
        // The 200 ms pump gives the app time to create a log if it were going to.
        testsupport::PumpMessagesFor(200ms);
        MainApp::GetInstance()->Uninit();
        EXPECT_FALSE(fs::exists(LogDirectory())) << (debugSection ? debugSection : "no settings file");
        fs::remove(SettingsFile());
    }

    WriteSettings("[Debug]\r\nLog=1");
    MainApp::GetInstance()->Init(nullptr);
    ASSERT_TRUE(AwaitProbeResult(1));
    const std::vector<fs::path> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    // One file per run, named with an 8-digit and a 6-digit group, for example
    // mini_downloader20240101_120000.vnelog.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(mini_downloader\d{8}_\d{6}\.vnelog)")))
        << files[0];

    const fs::path dump = testsupport::TestRoot() / "dump.txt";
    const auto tool = platform::CreateProcess(
        {}, L"\"" + platform::ToSystemPath(VNELOG_DUMP_PROGRAM) + L"\" \"" + platform::Utf8ToWide(files[0].string()) +
                L"\" \"" + platform::Utf8ToWide(dump.string()) + L"\"");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->Wait(30000), platform::kWaitObject0);
    // The dump program's UTF-8 output must hold the probe result with the deployment's answer.
    EXPECT_NE(testsupport::ReadFileBytes(dump).find("dns_result_callback OnSpareDNSResult 解析成功 code:0, "
                                                    "domain:carrier-probe.vnmini.localhost, ip_list:4.4.4.4"),
              std::string::npos);
}

// Only an answer of exactly one known carrier code replaces the default spare list.
TEST_F(MainAppTest, CarrierProbeAnswerPicksTheSpareList)
{
    const ServerSettings defaults = DeploymentData::DefaultServers();
    struct Case {
        const char* answer;
        const char* probeHost;
        std::wstring expected;
    };
    const Case cases[] = {
        {"1.1.1.1", "carrier-probe.vnmini.localhost", defaults.carrierTable.at(L"1.1.1.1")},
        {"9.9.9.9", "carrier-probe.vnmini.localhost", defaults.carrierTable.at(L"9.9.9.9")},
        {"5.5.5.5", "carrier-probe.vnmini.localhost", defaults.defaultSpareAddresses},
        {"3.3.3.3", "two-answers.vnmini.localhost", defaults.defaultSpareAddresses},
    };
    std::size_t handled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " for " + c.probeHost);
        // Every case adds the two-answers host, so only the probe host chosen in WriteSettings
        // differs.
        StartDeployment(c.answer, {{"two-answers.vnmini.localhost", {"3.3.3.3", "1.1.1.1"}}});
        WriteSettings("[Debug]\r\nLog=1", c.probeHost);
        MainApp::GetInstance()->Init(nullptr);
        // Until the probe answers, the default spare list is in force.
        EXPECT_EQ(SpareAddressTable::GetInstance()->SpareAddresses(), defaults.defaultSpareAddresses);
        // The log directory is kept between cases, so each case waits for one more result line
        // than the last.
        ASSERT_TRUE(AwaitProbeResult(++handled));
        EXPECT_EQ(SpareAddressTable::GetInstance()->SpareAddresses(), c.expected);
        MainApp::GetInstance()->Uninit();
        deployment.Stop();
    }
    // Two lines match the two cases whose answer was a single known code.
    EXPECT_EQ(LogLinesContaining(L"解析ip列表为:").size(), 2u);
}

TEST_F(MainAppTest, ServicesStartOnceStopInOrderAndTheReportKeepsTheBuiltInGameId)
{
    StartDeployment("4.4.4.4");
    WriteSettings("[Debug]\r\nLog=0");
    MainApp* app = MainApp::GetInstance();
    // The override must not reach the report: Version and ProductId below still show 1008.
    app->gameIdOverride = 2001;
    ASSERT_TRUE(app->Init(nullptr));
    CHttpMgr* command = CommandHttpMgr();
    CHttpMgr* download = DownloadHttpMgr();
    ASSERT_NE(command, nullptr);
    ASSERT_NE(download, nullptr);
    // A second Init succeeds and keeps the same HTTP managers instead of starting new ones.
    ASSERT_TRUE(app->Init(nullptr));
    EXPECT_EQ(CommandHttpMgr(), command);
    EXPECT_EQ(DownloadHttpMgr(), download);
    EXPECT_EQ(DownloadLog::GetInstance()->Version(), L"1.0.2|mini_downloader|GameId:1008");
    EXPECT_EQ(DownloadLog::GetInstance()->ProductId(), L"mini_downloader|id:1008");

    ASSERT_TRUE(app->Uninit());
    EXPECT_FALSE(app->ServicesStarted());
    // After Uninit both manager accessors return null.
    EXPECT_EQ(CommandHttpMgr(), nullptr);
    EXPECT_EQ(DownloadHttpMgr(), nullptr);
}

}  // namespace
