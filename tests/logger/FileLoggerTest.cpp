/*
 * Tests the file logger singleton end to end: each test opens a log on the test C: drive, writes
 * through Print, Info, Error or PrintWithSource, then reads the file back through ReadLogRecords
 * or the external dump program. ScopedLogOptions switches the prefix flags and the trailing
 * newline for one test and restores a default LogOptions afterwards, so tests that use no
 * ScopedLogOptions see the default prefixes. The raw-byte test fixes the record layout: a 4-byte
 * little-endian length, then the UTF-16LE text with whole 8-byte blocks enciphered and the rest
 * left plain. The remaining tests cover reopening, a failed open, concurrent writers, and a fresh
 * process that never opens the logger.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "logger/FileLogger.h"
#include "logger/LogTestFile.h"
#include "platform/CurrentThread.h"
#include "platform/PathMapping.h"
#include "platform/Process.h"
#include "platform/TextConversion.h"

namespace {

using logtest::ScopedLogOptions;
using logtest::TestLogFile;

// Level 7 prints no level tag, as the later expectations show; levels 0, 1 and 2 print "[INFO]",
// "[WARN]" and "[ERRO]".
constexpr int kLevelWithoutTag = 7;
// Upper bound in milliseconds for the dump program to finish.
constexpr std::uint32_t kGenerousWaitMs = 30000;

// Runs the dump program on a log file and returns what it wrote; every path is quoted so that
// paths with spaces stay one argument each.
std::string ReadFromTool(const TestLogFile& log)
{
    const TestLogFile output("dump-output.txt");
    const std::wstring commandLine = L"\"" + platform::ToSystemPath(VNELOG_DUMP_PROGRAM) + L"\" \"" +
                                     platform::Utf8ToWide(log.hostPath.string()) + L"\" \"" +
                                     platform::Utf8ToWide(output.hostPath.string()) + L"\"";
    // If the process cannot be created, the failure is recorded and an empty string is returned,
    // so the caller's comparison fails instead of the test crashing.
    const auto process = platform::CreateProcess({}, commandLine);
    EXPECT_NE(process, nullptr) << platform::GetLastError();
    if (!process) {
        return {};
    }
    EXPECT_EQ(process->Wait(kGenerousWaitMs), platform::kWaitObject0);
    // Starting from kStillActive means a GetExitCode call that sets nothing still fails the zero
    // check.
    std::uint32_t exitCode = platform::kStillActive;
    process->GetExitCode(&exitCode);
    EXPECT_EQ(exitCode, 0u);
    return output.Bytes();
}

// Each run of digits becomes one "#", to compare the shape of a line with changing numbers.
std::wstring CollapseDigits(const std::wstring& line)
{
    std::wstring shape;
    for (const wchar_t c : line) {
        const bool digit = c >= L'0' && c <= L'9';
        if (!digit) {
            shape += c;
        } else if (shape.empty() || shape.back() != L'#') {
            shape += L'#';
        }
    }
    return shape;
}

std::wstring LongLine()
{
    // 1666 pieces of 6 code units (the emoji takes two) and 4 more: 10 000 code units.
    std::wstring line;
    for (int i = 0; i < 1666; ++i) {
        line += L"记录\U0001F600ab";
    }
    // In UTF-16LE this is 20000 bytes (0x4E20), so both low bytes of the length prefix are
    // nonzero.
    return line + L"wxyz";
}

TEST(FileLoggerTest, RecordsOfThreeFiveAndTenThousandCodeUnitsAreReadBackWhole)
{
    const TestLogFile log("sizes.vnelog");
    FileLogger* logger = FileLogger::GetInstance();
    // Flags 0 and no newline leave each record holding the message text alone.
    const ScopedLogOptions bareLines(*logger, 0, 0);
    ASSERT_TRUE(logger->Open(log.systemPath));

    const std::vector<std::wstring> lines{L"日x志", L"a日b志c", LongLine()};
    for (const std::wstring& line : lines) {
        logger->Print(kLevelWithoutTag, L"%s", line.c_str());
    }

    const std::string bytes = log.Bytes();
    std::size_t offset = 0;
    for (const std::wstring& line : lines) {
        const std::string plain = platform::WideToUtf16Le(line);
        // Asserting the size first keeps the substr calls below inside the buffer.
        ASSERT_GE(bytes.size(), offset + 4 + plain.size());
        const std::string length = bytes.substr(offset, 4);
        // The length counts bytes, not code units. For "a日b志c", 5 units give 10 bytes, stored as
        // 0A 00 00 00; the upper two bytes are zero for every line here.
        EXPECT_EQ(length, std::string({static_cast<char>(plain.size() & 0xFF), static_cast<char>(plain.size() >> 8),
                                       '\0', '\0'}));
        const std::string stored = bytes.substr(offset + 4, plain.size());
        // Only the tail after the last whole 8-byte block is stored plain. "日x志" (6 bytes) is
        // entirely plain, while "a日b志c" (10 bytes) has one enciphered block and a 2-byte plain
        // tail.
        const std::size_t plainTail = plain.size() % 8;
        EXPECT_EQ(stored.substr(stored.size() - plainTail), plain.substr(plain.size() - plainTail));
        if (plain.size() >= 8) {
            // Any record of at least one block must differ from the plain text in its first 8
            // bytes.
            EXPECT_NE(stored.substr(0, 8), plain.substr(0, 8));
        }
        offset += 4 + plain.size();
    }
    // Records follow one another with nothing in between and nothing after the last one.
    EXPECT_EQ(offset, bytes.size());

    std::string expectedDump;
    for (const std::wstring& line : lines) {
        expectedDump += platform::WideToUtf8(line) + "\n";
    }
    // The dump program writes each record as UTF-8 followed by "\n".
    EXPECT_EQ(ReadFromTool(log), expectedDump);
}

TEST(FileLoggerTest, LinesCarryTheRequestedPiecesOnly)
{
    const TestLogFile log("shapes.vnelog");
    FileLogger* logger = FileLogger::GetInstance();
    ASSERT_TRUE(logger->Open(log.systemPath));
    {
        const ScopedLogOptions bareLines(*logger, 0, 0);
        logger->Print(1, L"x");
        // Info and Error write their text unformatted: "%d" and "%s" reach the file literally.
        logger->Info(L"100%d done");
        logger->Error(L"%s");
        // PrintWithSource formats its arguments and inserts "[file:line]" between the level tag
        // and the message.
        logger->PrintWithSource(0, 12, L"Unit.cpp", L"%d/%s", 3, L"四");
        // An empty message still produces a record holding just the tag.
        logger->Print(0, L"");
    }
    {
        const ScopedLogOptions newlineOnly(*logger, 0, 1);
        // appendNewline 1 adds "\r\n" after the message.
        logger->Print(2, L"end");
    }
    const std::vector<std::wstring> expected{L"[WARN]x",          L"[INFO]100%d done", L"[ERRO]%s",
                                             L"[INFO][Unit.cpp:12]3/四", L"[INFO]", L"[ERRO]end\r\n"};
    EXPECT_EQ(log.Content().lines, expected);
}

TEST(FileLoggerTest, AllOptionsPutTimeTickProcessAndThreadBeforeTheMessage)
{
    const TestLogFile log("prefix.vnelog");
    FileLogger* logger = FileLogger::GetInstance();
    ASSERT_TRUE(logger->Open(log.systemPath));
    // Without ScopedLogOptions, the logger runs with the options a default LogOptions gives.
    logger->Print(kLevelWithoutTag, L"plain");
    // The source path appears exactly as given, backslashes included.
    logger->PrintWithSource(2, 99, L"C:\\src\\Where.cpp", L"located");

    const auto lines = log.Content().lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(CollapseDigits(lines[0]), L"[#-#-# #:#:#][tick:#][pid:#][tid:#]plain\r\n");
    EXPECT_EQ(CollapseDigits(lines[1]), L"[ERRO][#-#-# #:#:#][tick:#][pid:#][tid:#][C:\\src\\Where.cpp:#]located\r\n");
    const std::wstring ids = L"[pid:" + std::to_wstring(platform::GetCurrentProcessId()) + L"][tid:" +
                             std::to_wstring(platform::GetCurrentThreadId()) + L"]";
    // "[YYYY-MM-DD HH:MM:SS]" is 21 characters, after the level tag when there is one.
    const std::vector<std::size_t> stampStarts{0, 6};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(ids), std::wstring::npos) << platform::WideToUtf8(lines[i]);
        EXPECT_EQ(lines[i].find(L"[tick:"), stampStarts[i] + 21) << platform::WideToUtf8(lines[i]);
    }
}

TEST(FileLoggerTest, OpeningAgainStartsTheNewFileFromEmptyAndLeavesTheOldOne)
{
    const TestLogFile first("first.vnelog");
    const TestLogFile second("second.vnelog");
    { std::ofstream(second.hostPath) << "older content"; }
    FileLogger* logger = FileLogger::GetInstance();
    const ScopedLogOptions bareLines(*logger, 0, 0);

    ASSERT_TRUE(logger->Open(first.systemPath));
    logger->Print(0, L"one");
    ASSERT_TRUE(logger->Open(second.systemPath));
    logger->Print(0, L"two");

    EXPECT_EQ(first.Content().lines, std::vector<std::wstring>{L"[INFO]one"});
    const LogFileContent secondContent = second.Content();
    // complete is true only if no trailing bytes are left from "older content".
    EXPECT_TRUE(secondContent.complete);
    EXPECT_EQ(secondContent.lines, std::vector<std::wstring>{L"[INFO]two"});
}

TEST(FileLoggerTest, AFailedOpenSilencesTheLogger)
{
    const TestLogFile log("before-failure.vnelog");
    FileLogger* logger = FileLogger::GetInstance();
    const ScopedLogOptions bareLines(*logger, 0, 0);
    ASSERT_TRUE(logger->Open(log.systemPath));
    logger->Print(0, L"kept");

    // The directory does not exist, so the open fails.
    EXPECT_FALSE(logger->Open(L"C:\\no such directory\\x.vnelog"));
    EXPECT_FALSE(logger->IsEnabled());
    logger->Print(0, L"dropped");
    // The earlier record stays, and nothing printed after the failure reaches the old file.
    EXPECT_EQ(log.Content().lines, std::vector<std::wstring>{L"[INFO]kept"});
}

TEST(FileLoggerTest, ConcurrentLinesStayWholeAndInOrderPerThread)
{
    const TestLogFile log("threads.vnelog");
    FileLogger* logger = FileLogger::GetInstance();
    const ScopedLogOptions bareLines(*logger, 0, 0);
    ASSERT_TRUE(logger->Open(log.systemPath));

    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([logger, t] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                // Each line carries its thread, its index and 0 to 36 characters, so records vary
                // in size and in the number of enciphered blocks.
                logger->Print(kLevelWithoutTag, L"%d:%d:%s", t, i, std::wstring(i % 37, L'日').c_str());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const LogFileContent content = log.Content();
    EXPECT_TRUE(content.complete);
    // Every line from every thread must arrive; lines from different threads may interleave.
    ASSERT_EQ(content.lines.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
    std::vector<int> nextLine(kThreads, 0);
    for (const std::wstring& line : content.lines) {
        // std::stoi stops at the first ':', giving the thread number.
        const int thread = std::stoi(line);
        // Each thread's lines must appear in the order that thread wrote them, checked with a
        // per-thread counter.
        const int index = nextLine[thread]++;
        EXPECT_EQ(line, std::to_wstring(thread) + L":" + std::to_wstring(index) + L":" + std::wstring(index % 37, L'日'));
    }
}

// A fresh process, so that the logger has never been opened.
TEST(FileLoggerDeathTest, NothingIsWrittenBeforeOpen)
{
    // The threadsafe style runs the statement in a newly started copy of the test program, so the
    // singleton there has never been opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code only: 0 if the test drive is still empty and the
    // logger reports disabled. It removes the test root itself before exiting.
    EXPECT_EXIT(
        {
            FileLogger* logger = FileLogger::GetInstance();
            logger->Print(2, L"nowhere to go");
            logger->Info(L"nor this");
            const bool driveEmpty = std::filesystem::is_empty(testsupport::TestRoot() / "c");
            const bool enabled = logger->IsEnabled();
            std::filesystem::remove_all(testsupport::TestRoot());
            std::exit(driveEmpty && !enabled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
