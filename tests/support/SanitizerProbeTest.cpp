#include <gtest/gtest.h>

#include "platform/Process.h"

// sanitizer_probe: a test program whose one test starts a program with a sanitizer report and
// checks nothing else, so that only the test harness can fail it. Built in sanitizer builds
// and run by ChildSanitizerReportTest, never by CTest.
TEST(SanitizerProbe, StartsAProgramWithASanitizerReport)
{
    const auto child = platform::StartHostProgram(
        {.program = VNMINI_SANITIZER_FAULT_PROGRAM, .arguments = {"vnmini-sanitizer-fault"}});
    ASSERT_NE(child, nullptr);
    child->Wait(platform::kInfinite);
}
