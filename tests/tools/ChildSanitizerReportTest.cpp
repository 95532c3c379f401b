#include "tools/LocalDeployment.h"

#include "platform/Process.h"
#include "support/TestHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace toolstests {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// A sanitizer report in a program a test starts fails that test, even when the test itself
// checks nothing that the report would change.
TEST(ChildSanitizerReportTest, AReportInAStartedProgramFailsTheTest)
{
#ifndef VNMINI_SANITIZER_PROBE_PROGRAM
    GTEST_SKIP() << "a build without sanitizers has no reports";
#else
    const auto output = testsupport::TestRoot() / "probe-output.txt";
    const std::string command = std::string("exec '") + VNMINI_SANITIZER_PROBE_PROGRAM + "' > '" + output.string() + "' 2>&1";
    const auto probe = platform::StartHostProgram({.program = "/bin/sh", .arguments = {"sh", "-c", command}});
    ASSERT_NE(probe, nullptr);
    probe->Wait(platform::kInfinite);
    std::uint32_t exitCode = 0;
    probe->GetExitCode(&exitCode);

    const std::string text = testsupport::ReadFileBytes(output);
    EXPECT_NE(exitCode, 0u) << text;
    EXPECT_THAT(text, HasSubstr("[  FAILED  ] SanitizerProbe.StartsAProgramWithASanitizerReport"));
    EXPECT_THAT(text, HasSubstr("a program this test started has a sanitizer report"));
    EXPECT_THAT(text, ContainsRegex("(ThreadSanitizer|AddressSanitizer|runtime error)"));
#endif
}

}  // namespace
}  // namespace toolstests
