/*
 * Tests CSimpleThread's start and destroy rules through TestThread, whose Run takes one of several
 * bodies chosen per object and exposes atomics and events for the test to watch. Each test opens
 * its own log file on the test's C: drive. It then counts the error lines DestroyThread writes
 * when it stops waiting for a thread and terminates it. The cases show when that line appears,
 * that DestroyThread returns only after a terminated thread has ended, and that a thread running a
 * destructor is not cut short. They also show that a thread may destroy itself, that a second
 * start is a no-op and that an ended thread can restart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "logger/FileLogger.h"
#include "logger/LogCipher.h"
#include "platform/CurrentThread.h"
#include "platform/Event.h"
#include "platform/ThreadHandle.h"
#include "support/TestHome.h"
#include "thread/SimpleThread.h"

namespace {

// The sanitizer runtimes of g++ 12 cannot follow a thread cancelled inside a blocking call.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizersFollowCancelledBlockingCalls = false;
#else
// When false, the tests that terminate a thread blocked in a wait are skipped.
constexpr bool kSanitizersFollowCancelledBlockingCalls = true;
#endif

constexpr std::uint32_t kGenerousWaitMs = 30000;
// The fixed text of the time-out line. TimeoutLines expects the thread id and " \r\n" to follow
// it.
const std::wstring kTimeoutLine = L"CSimpleThread::DestroyThread线程结束超时 tid:";

// The thread behaviours under test, chosen per object.
enum class Body { BlockForever, PollUntilStopped, DestroySelf, ReturnAtOnce, ComputeUntilReleased, WaitForGo };

class TestThread : public CSimpleThread {
public:
    explicit TestThread(Body body) : body_(body) {}
    // Setting destroying before the infinite DestroyThread lets a test see from outside that the
    // destructor has begun. The wait keeps Run's members alive until the thread has ended.
    ~TestThread() override
    {
        destroying.Set();
        DestroyThread(platform::kInfinite);
    }

    // Counts entries into Run, so a second start that runs nothing can be told apart.
    std::atomic<int> runs{0};
    // Set first thing in Run, so a test can spin until the body has started and later match the
    // thread's time-out lines.
    std::atomic<std::uint32_t> threadId{0};
    // Turns true when a body's UnwindNote is destroyed, whether Run left normally or its stack was
    // unwound by a termination.
    std::atomic<bool> unwound{false};
    std::atomic<bool> selfDestroyReturned{false};
    platform::Event go{platform::Event::ResetKind::Manual, false};
    platform::Event finished{platform::Event::ResetKind::Manual, false};
    platform::Event destroying{platform::Event::ResetKind::Manual, false};
    std::atomic<bool> released{false};

protected:
    void Run() override
    {
        ++runs;
        // Stored before the body starts, so the waiting loop in the termination test ends only
        // once Run is underway.
        threadId = platform::GetCurrentThreadId();
        switch (body_) {
        case Body::BlockForever: {
            const UnwindNote note(unwound);
            platform::Event never(platform::Event::ResetKind::Manual, false);
            // This wait never ends by itself; only a termination leaves it, and that unwinds the
            // note.
            never.Wait(platform::kInfinite);
            break;
        }
        case Body::PollUntilStopped:
            // DestroyThread's stop request ends this loop. The test below expects this to happen
            // with no time-out line.
            while (!StopRequested()) {
                platform::Sleep(1);
            }
            break;
        case Body::DestroySelf:
            go.Wait(kGenerousWaitMs);
            // DestroyThread is called from the thread it would stop. The test expects it to return
            // true rather than wait for itself.
            selfDestroyReturned = DestroyThread(platform::kInfinite);
            break;
        case Body::ReturnAtOnce:
            break;
        case Body::ComputeUntilReleased: {
            // No cancellation point while it spins, so a termination waits for the release.
            const UnwindNote note(unwound);
            while (!released) {
                std::this_thread::yield();
            }
            platform::Sleep(1);
            break;
        }
        case Body::WaitForGo:
            go.Wait(kGenerousWaitMs);
            break;
        }
        // Set only when Run returns normally, so after a termination it stays unset.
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
        // The log file is opened through the C: drive, which TestMain maps to the test root's "c"
        // directory. This is the host path of that same file, read back by TimeoutLines.
        hostPath_ = testsupport::TestRoot() / "c" / name;
        ASSERT_TRUE(FileLogger::GetInstance()->Open(L"C:\\" + std::wstring(name.begin(), name.end())));
    }

    int TimeoutLines(std::uint32_t threadId) const
    {
        std::ifstream input(hostPath_, std::ios::binary);
        // The file is read whole as raw bytes and decoded by ReadLogRecords.
        const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        const std::wstring expectedEnd = kTimeoutLine + std::to_wstring(threadId) + L" \r\n";
        int count = 0;
        for (const std::wstring& line : ReadLogRecords(bytes).lines) {
            // A line counts only if it starts with [ERRO] and ends with the time-out text, this
            // thread's id and " \r\n", so lines about other threads are not counted.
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
    // DestroyThread waits 100 ms, then terminates the blocked thread. The elapsed time must be at
    // least 95 ms and under 5 s, the stack must be unwound, and exactly one time-out line must be
    // written.
    EXPECT_TRUE(thread.DestroyThread(100));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_GE(elapsed, std::chrono::milliseconds(95));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(thread.unwound);
    EXPECT_EQ(TimeoutLines(thread.threadId), 1);
}

// Its owner frees what Run uses as soon as DestroyThread returns, so it must not return while
// the terminated thread still runs, however long that takes.
TEST_F(SimpleThreadTest, DestroyThreadReturnsOnlyOnceATerminatedThreadHasEnded)
{
    if (!kSanitizersFollowCancelledBlockingCalls) {
        GTEST_SKIP() << "sanitizer runtime cannot follow a cancelled blocking call";
    }
    TestThread thread(Body::ComputeUntilReleased);
    ASSERT_TRUE(thread.StartThread());
    platform::Event destroyReturned(platform::Event::ResetKind::Manual, false);
    std::thread releaser([&] {
        // Longer than the grace DestroyThread gives a terminated thread before it says so.
        destroyReturned.Wait(2500);
        thread.released = true;
    });

    // The thread ignores termination until released, and the releaser holds off for 2500 ms
    // because destroyReturned is set only after DestroyThread returns. If DestroyThread returned
    // before the thread ended, unwound would still be false here.
    EXPECT_TRUE(thread.DestroyThread(10));
    const bool endedBeforeReturn = thread.unwound;
    destroyReturned.Set();
    releaser.join();

    EXPECT_TRUE(endedBeforeReturn);
    EXPECT_EQ(TimeoutLines(thread.threadId), 1);
}

// Subclasses stop their thread in their destructor; a termination of the thread running that
// destructor takes effect after it instead of ending the process.
TEST_F(SimpleThreadTest, TerminatingAThreadWhileItDestroysAnotherWaitsForTheDestructor)
{
    struct Owner {
        TestThread* inner = nullptr;
        platform::Event innerReady{platform::Event::ResetKind::Manual, false};
        std::atomic<bool> destructorFinished{false};
    } owner;
    const auto ownerBody = [](void* argument) -> std::uint32_t {
        auto& state = *static_cast<Owner*>(argument);
        {
            TestThread inner(Body::WaitForGo);
            inner.StartThread();
            // Leaving this scope runs ~TestThread, which sets destroying and then waits without
            // limit for the inner thread, which is itself waiting for go.
            state.inner = &inner;
            state.innerReady.Set();
        }
        state.destructorFinished = true;
        return 0;
    };
    platform::ThreadHandle ownerThread = platform::BeginThread(ownerBody, &owner);
    ASSERT_EQ(owner.innerReady.Wait(kGenerousWaitMs), platform::kWaitObject0);
    ASSERT_EQ(owner.inner->destroying.Wait(kGenerousWaitMs), platform::kWaitObject0);

    // The owner thread is terminated while it waits inside the destructor, and go is then set so
    // the inner thread can end. The test expects destructorFinished to be true, so the termination
    // did not cut the destructor short.
    ownerThread.Terminate(1);
    owner.inner->go.Set();

    EXPECT_EQ(ownerThread.Wait(kGenerousWaitMs), platform::kWaitObject0);
    EXPECT_TRUE(owner.destructorFinished);
}

TEST_F(SimpleThreadTest, AThreadThatHonoursTheStopRequestEndsWithoutTheTimeOutLine)
{
    TestThread thread(Body::PollUntilStopped);
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    // A zero wait on finished succeeds only if Run returned on its own rather than being
    // terminated.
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
    // Once Run has ended, destroying again returns true without any time-out line.
    EXPECT_TRUE(thread.DestroyThread(100));
    EXPECT_EQ(TimeoutLines(thread.threadId), 0);
}

TEST_F(SimpleThreadTest, StartingARunningThreadStartsNothing)
{
    TestThread thread(Body::PollUntilStopped);
    ASSERT_TRUE(thread.StartThread());
    // A second start of a running thread reports success, yet runs shows Run was entered once.
    EXPECT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    EXPECT_EQ(thread.runs, 1);
}

TEST_F(SimpleThreadTest, AnEndedThreadCanBeStartedAgain)
{
    TestThread thread(Body::ReturnAtOnce);
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    // After DestroyThread the same object starts again, so runs reaches 2, and neither stop writes
    // a time-out line.
    ASSERT_TRUE(thread.StartThread());
    EXPECT_TRUE(thread.DestroyThread(kGenerousWaitMs));
    EXPECT_EQ(thread.runs, 2);
    EXPECT_EQ(TimeoutLines(thread.threadId), 0);
}

}  // namespace
