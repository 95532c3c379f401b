/*
 * Tests the trace logger, which writes to standard error as UTF-8, and the core log hook that
 * feeds one message to both the trace logger and the file logger. Tracing follows the VNMINI_TRACE
 * environment variable, and the same instance stops printing once the variable changes. The core
 * hook gives the file line its source location, while the trace line here carries none.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CoreLogHook.h"
#include "logger/FileLogger.h"
#include "logger/LogTestFile.h"
#include "logger/TraceLogger.h"
#include "platform/ScopedEnvironment.h"

namespace {

using logtest::ScopedLogOptions;
using logtest::TestLogFile;
using testsupport::ScopedEnvironment;

// Wraps a call in googletest's standard-error capture and returns what the call wrote.
std::string TraceOf(void (*print)())
{
    ::testing::internal::CaptureStderr();
    print();
    return ::testing::internal::GetCapturedStderr();
}

TEST(TraceLoggerTest, LinesReachStandardErrorOnlyWhenTracingIsAsked)
{
    TraceLogger* logger = TraceLogger::GetInstance();
    const ScopedLogOptions newlineOnly(*logger, 0, 1);
    // A lambda without captures converts to the plain function pointer that TraceOf takes.
    const auto print = [] { TraceLogger::GetInstance()->Print(2, L"失败 %d of %s", 3, L"五"); };
    {
        const ScopedEnvironment tracing("VNMINI_TRACE", "1");
        EXPECT_TRUE(logger->IsEnabled());
        EXPECT_EQ(TraceOf(print), "[ERRO]失败 3 of 五\r\n");
    }
    const ScopedEnvironment silent("VNMINI_TRACE", "0");
    // Setting the variable to "0" on the same instance silences it, so the setting is consulted
    // when printing.
    EXPECT_EQ(TraceOf(print), "");
}

TEST(TraceLoggerTest, CoreLinesReachBothLoggersWithTheirSource)
{
    const TestLogFile log("core.vnelog");
    FileLogger* fileLogger = FileLogger::GetInstance();
    TraceLogger* traceLogger = TraceLogger::GetInstance();
    const ScopedLogOptions bareFileLines(*fileLogger, 0, 0);
    const ScopedLogOptions bareTraceLines(*traceLogger, 0, 0);
    const ScopedEnvironment tracing("VNMINI_TRACE", "1");
    ASSERT_TRUE(fileLogger->Open(log.systemPath));

    const auto write = [] { corelog::Write(corelog::kLevelError, "src/core/Where.cpp", 42, L"坏了 100%"); };
    // With flags 0 the trace line has neither the source nor a newline, and "100%" stays literal.
    EXPECT_EQ(TraceOf(write), "[ERRO]坏了 100%");
    // The file line carries "[path:line]" after the tag, with the path exactly as passed.
    EXPECT_EQ(log.Content().lines, std::vector<std::wstring>{L"[ERRO][src/core/Where.cpp:42]坏了 100%"});
}

}  // namespace
