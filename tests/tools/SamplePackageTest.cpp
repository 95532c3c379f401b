#include "DeploymentTest.h"

#include "deployment/Md5.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/TextConversion.h"
#include "support/TestHome.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <set>

namespace toolstests {
namespace {

using SamplePackageTest = DeploymentTest;

int RunShell(const std::string& commandLine)
{
    return std::system(commandLine.c_str());
}

// The package exactly as the deployment serves it, padding included, is a program that
// installs the launcher it carries; both leave a record of how they were started.
TEST_F(SamplePackageTest, PaddedPackageUnpacksTheLauncherIntoAWindowsStyleDirectory)
{
    const auto root = testsupport::TestRoot();
    const auto download = root / "c" / "Downloads" / "tvinstaller.exe";
    std::filesystem::create_directories(download.parent_path());
    std::filesystem::copy_file(deployment.Info().packagePath, download);

    // The test home maps C: to <root>/c, as the installer's drive table does.
    ASSERT_EQ(RunShell("'" + download.string() + "' /S \"/unpack=C:\\Games\\Tovik Varnel\" /launch=off"), 0);

    const auto launcher = root / "c" / "Games" / "Tovik Varnel" / "TovikLauncher.exe";
    ASSERT_TRUE(std::filesystem::exists(launcher));
    EXPECT_NE(std::filesystem::status(launcher).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    const auto packageRuns = testsupport::ReadJsonLines(download.string() + ".runs.jsonl");
    ASSERT_EQ(packageRuns.size(), 1u);
    EXPECT_EQ(packageRuns[0]["program"].asString(), download.string());
    EXPECT_EQ(packageRuns[0]["args"].size(), 3u);
    EXPECT_EQ(packageRuns[0]["args"][1].asString(), "/unpack=C:\\Games\\Tovik Varnel");

    ASSERT_EQ(RunShell("'" + launcher.string() + "' -i \"1017\" -d"), 0);
    const auto launcherRuns = testsupport::ReadJsonLines(launcher.string() + ".runs.jsonl");
    ASSERT_EQ(launcherRuns.size(), 1u);
    EXPECT_EQ(launcherRuns[0]["args"][0].asString(), "-i");
    EXPECT_EQ(launcherRuns[0]["args"][1].asString(), "1017");
    EXPECT_EQ(launcherRuns[0]["args"][2].asString(), "-d");
}

TEST_F(SamplePackageTest, WithoutAnUnpackDirectoryThePackageFails)
{
    const auto record = testsupport::TestRoot() / "runs-without-dir.jsonl";
    EXPECT_NE(RunShell("VNMINI_SAMPLE_RECORD='" + record.string() + "' '" + deployment.Info().packagePath.string() +
                       "' /S /launch=off 2>/dev/null"),
              0);
    EXPECT_EQ(testsupport::ReadJsonLines(record).size(), 1u);
}

// The package started as the installer starts it: a Windows command line, split by the
// Windows rules. It installs only into a directory of its drive that Windows could make.
TEST_F(SamplePackageTest, UnpacksOnlyIntoADirectoryOfItsDrive)
{
    const auto drive = testsupport::TestRoot() / "c";
    struct Case {
        const char* unpack;  // as written on the command line, quotes included
        int exitCode;
        std::filesystem::path launcherDirectory;  // under the C: drive; empty when nothing is installed
    };
    const Case cases[] = {
        {R"("/unpack=C:\Games\Tovik Varnel")", 0, "Games/Tovik Varnel"},
        {R"(/unpack=C:\Games\a\..\b\)", 0, "Games/b"},
        {R"(/unpack=C:\a\..\..\escape)", 1, {}},
        {R"(/unpack=C:\..\c\escape)", 1, {}},
        // A quote escaped by the trailing separator swallows the rest of the command line.
        {R"("/unpack=C:\Games\Quoted\" /launch=off)", 1, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.unpack);
        const auto process = platform::CreateProcess(
            {}, L"\"" + platform::ToSystemPath(deployment.Info().packagePath.string()) + L"\" /S " +
                    platform::Utf8ToWide(testCase.unpack) + L" /launch=off");
        ASSERT_NE(process, nullptr);
        process->Wait(platform::kInfinite);
        std::uint32_t exitCode = 0;
        process->GetExitCode(&exitCode);
        EXPECT_EQ(exitCode, static_cast<std::uint32_t>(testCase.exitCode));
        if (!testCase.launcherDirectory.empty()) {
            EXPECT_TRUE(std::filesystem::exists(drive / testCase.launcherDirectory / "TovikLauncher.exe"));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(drive.parent_path() / "escape"));
    EXPECT_FALSE(std::filesystem::exists(drive / "escape"));
    std::set<std::string> games;
    for (const auto& entry : std::filesystem::directory_iterator(drive / "Games")) {
        games.insert(entry.path().filename().string());
    }
    EXPECT_EQ(games, (std::set<std::string>{"Tovik Varnel", "b"}));

    const auto err = testsupport::TestRoot() / "escape-err.txt";
    EXPECT_EQ(RunShell("'" + deployment.Info().packagePath.string() + "' /S '/unpack=C:\\a\\..\\..\\x' 2>'" +
                       err.string() + "'"),
              1 << 8);
    EXPECT_THAT(testsupport::ReadFileBytes(err), ::testing::HasSubstr("climbs above the root of its drive"));
}

// A package made to fail records its run, installs nothing and exits with the code it was given,
// 0 included (a package that claims success without installing).
TEST(FailingPackageTest, ExitsWithItsCodeAndInstallsNothing)
{
    for (const int exitCode : {3, 0}) {
        SCOPED_TRACE(exitCode);
        auto options = testsupport::LocalDeployment::TestOptions();
        options.packageExitCode = exitCode;
        testsupport::LocalDeployment deployment;
        deployment.Start(options);
        const auto& info = deployment.Info();
        EXPECT_EQ(info.packageSize, options.packageSize);
        EXPECT_EQ(deployment::Md5::Hex(testsupport::ReadFileBytes(info.packagePath)), info.packageMd5);
        EXPECT_EQ(info.ToJson()["package"]["exit_code"].asInt(), exitCode);

        const auto record = testsupport::TestRoot() / ("failing-" + std::to_string(exitCode) + ".jsonl");
        const auto err = testsupport::TestRoot() / ("failing-" + std::to_string(exitCode) + ".err");
        const auto target = testsupport::TestRoot() / ("failing-" + std::to_string(exitCode));
        EXPECT_EQ(RunShell("VNMINI_SAMPLE_RECORD='" + record.string() + "' '" + info.packagePath.string() +
                           "' /S '/unpack=" + target.string() + "' /launch=off 2>'" + err.string() + "'"),
                  exitCode << 8);
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(testsupport::ReadJsonLines(record).size(), 1u);
        EXPECT_THAT(testsupport::ReadFileBytes(err), ::testing::HasSubstr("made to fail"));
    }
    EXPECT_THROW(deployment::DeploymentOptions::FromArguments({"--package_exit_code=256"}), std::invalid_argument);
}

}  // namespace
}  // namespace toolstests
