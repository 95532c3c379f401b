#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "logger/FileLogger.h"
#include "logger/LogCipher.h"
#include "platform/CurrentThread.h"
#include "platform/Event.h"
#include "support/TestHome.h"
#include "thread/SimpleThread.h"

namespace {

// The sanitizer runtimes of g++ 12 cannot follow a thread cancelled inside a blocking call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizersFollowCancelledBlockingCalls = false;
#else
constexpr bool kSanitizersFollowCancelledBlockingCalls = true;
#endif

constexpr std::uint32_t kGenerousWaitMs = 30000;
const std::wstring kTimeoutLine = L"CSimpleThread::DestroyThread线程结束超时 tid:";

// The thread behaviours under test, chosen per object.
enum class Body { BlockForever, PollUntilStopped, DestroySelf, ReturnAtOnce };

class TestThread : public CSimpleThread {
public:
    explicit TestThread(Body body) : body_(body) {}
    ~TestThread() override { DestroyThread(platform::kInfinite); }

    std::atomic<int> runs{0};
    std::atomic<std::uint32_t> threadId{0};
    std::atomic<bool> unwound{false};
    std::atomic<bool> selfDestroyReturned{false};
    platform::Event go{platform::Event::ResetKind::Manual, false};
    platform::Event finished{platform::Event::ResetKind::Manual, false};

protected:
    void Run() override
    {
        ++runs;
        threadId = platform::GetCurrentThreadId();
        switch (body_) {
        case Body::BlockForever: {
            const UnwindNote note(unwound);
            platform::Event never(platform::Event::ResetKind::Manual, false);
            never.Wait(platform::kInfinite);
            break;
        }
        case Body::PollUntilStopped:
            while (!StopRequested()) {
                platform::Sleep(1);
            }
            break;
        case Body::DestroySelf:
            go.Wait(kGenerousWaitMs);
            selfDestroyReturned = DestroyThread(platform::kInfinite);
            break;
        case Body::ReturnAtOnce:
            break;
        }
        finished.Set();
    }

private:
    struct UnwindNote {
        explicit UnwindNote(std::atomic<bool>& flag) : flag_(flag) {}
        ~UnwindNote() { flag_ = true; }
        std::atomic<bool>& flag_;
    };

    Body body_;
};

// Each test logs into a file of its own, to see which time-out lines were written.
class SimpleThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".vnelog";
        hostPath_ = testsupport::TestRoot() / "c" / name;
        ASSERT_TRUE(FileLogger::GetInstance()->Open(L"C:\\" + std::wstring(name.begin(), name.end())));
    }

    int TimeoutLines(std::uint32_t threadId) const
    {
        std::ifstream input(hostPath_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        const std::wstring expectedEnd = kTimeoutLine + std::to_wstring(threadId) + L" \r\n";
        int count = 0;
        for (const std::wstring& line : ReadLogRecords(bytes).lines) {
            count += line.starts_with(L"[ERRO]") && line.ends_with(expectedEnd) ? 1 : 0;
        }
        return count;
    }

private:
    std::filesystem::path hostPath_;
};

TEST_F(SimpleThreadTest, AThreadStuckInABlockingCallIsTerminatedAfterTheTimeOut)
{
    if (!kSanitizersFollowCancelledBlockingCalls) {
        GTEST_SKIP() << "sanitizer runtime cannot follow a cancelled blocking call";
    }
    TestThread thread(Body::BlockForever);
    ASSERT_TRUE(thread.StartThread());
    while (thread.threadId == 0) {
        platform::Sleep(1);
    }

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.DestroyThread(100));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE(elapsed, std::chrono::milliseconds(95));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(thread.unwound);
    EXPECT_EQ(TimeoutLines(thread.threadId), 1);
}

TEST_F(SimpleThreadTest, AThreadThatHonoursTheStopRequestEndsWithoutTheTimeOutLine)
{
    TestThread thread(Body::PollUntilStopped);
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    EXPECT_EQ(thread.finished.Wait(0), platform::kWaitObject0);
    EXPECT_EQ(TimeoutLines(thread.threadId), 0);
}

TEST_F(SimpleThreadTest, DestroyThreadFromRunDoesNotWaitForItself)
{
    TestThread thread(Body::DestroySelf);
    ASSERT_TRUE(thread.StartThread());
    thread.go.Set();
    ASSERT_EQ(thread.finished.Wait(kGenerousWaitMs), platform::kWaitObject0);
    EXPECT_TRUE(thread.selfDestroyReturned);
    EXPECT_TRUE(thread.DestroyThread(100));
    EXPECT_EQ(TimeoutLines(thread.threadId), 0);
}

TEST_F(SimpleThreadTest, StartingARunningThreadStartsNothing)
{
    TestThread thread(Body::PollUntilStopped);
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    EXPECT_EQ(thread.runs, 1);
}

TEST_F(SimpleThreadTest, AnEndedThreadCanBeStartedAgain)
{
    TestThread thread(Body::ReturnAtOnce);
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    EXPECT_EQ(thread.runs, 2);
    EXPECT_EQ(TimeoutLines(thread.threadId), 0);
}

}  // namespace
