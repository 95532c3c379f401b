#include "DeploymentTest.h"

#include "support/TestHome.h"

#include <cstdlib>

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

}  // namespace
}  // namespace toolstests
