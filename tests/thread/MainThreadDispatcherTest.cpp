/*
 * Tests the main-thread dispatcher, which runs tasks posted from any thread on the thread that
 * called InitMainThreadDispatcher when that thread dispatches the dispatcher's registered wake
 * message. Each task records its number into a global journal and holds a ReleaseNote whose
 * destructor counts releases, so a test sees both the running and the freeing of tasks. SetUp
 * resets the journal and starts the dispatcher. TearDown drains messages before and after shutdown
 * so nothing leaks into the next test. The clock test checks that MainThreadNow tracks wall time
 * and never decreases.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/CurrentThread.h"
#include "platform/MessageLoop.h"
#include "platform/RegisteredMessages.h"
#include "platform/SystemTime.h"
#include "thread/MainThreadClock.h"
#include "thread/MainThreadDispatcher.h"
#include "thread/MainThreadTask.h"

namespace {

constexpr auto kGenerousWait = std::chrono::seconds(30);

// What the tasks of one test did, touched only on the main (test) thread.
struct Journal {
    std::vector<int> ran;
    std::vector<bool> ranOnMainThread;
    int released = 0;
};
Journal gJournal;
// Set in SetUp, so Record can tell whether a task ran on the thread that started the dispatcher.
std::uint32_t gMainThread = 0;

// Notes its release, so a test sees when the dispatcher lets go of a task.
class ReleaseNote : public CRefThreadSafeBase<ReleaseNote> {
public:
    ~ReleaseNote() { ++gJournal.released; }
};

using NumberTask = MainThreadTask2<int, int, CRefPtr<ReleaseNote>, const CRefPtr<ReleaseNote>&>;

void Record(int number, const CRefPtr<ReleaseNote>&)
{
    gJournal.ran.push_back(number);
    gJournal.ranOnMainThread.push_back(platform::GetCurrentThreadId() == gMainThread);
}

void Post(int number)
{
    // Each post carries a fresh ReleaseNote, so every task adds exactly one to the release count
    // once the dispatcher lets go of it.
    PostToMainThread(RunTask, new NumberTask(Record, number, new ReleaseNote()));
}

platform::UINT WakeMessage()
{
    return platform::RegisterWindowMessage(L"com.tovik.MainThreadFired");
}

int TakeWakeMessages(std::vector<platform::MSG>& taken)
{
    platform::MSG message;
    int count = 0;
    // Removes only wake messages, leaving any others queued, and counts them so a test can see how
    // many wakes were posted.
    while (platform::PeekMessage(message, nullptr, WakeMessage(), WakeMessage(), platform::PM_REMOVE)) {
        taken.push_back(message);
        ++count;
    }
    return count;
}

void DispatchAll()
{
    platform::MSG message;
    while (platform::PeekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
        platform::DispatchMessage(message);
    }
}

template <typename Condition>
bool PumpUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kGenerousWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Dispatches everything queued before re-checking, so tasks queued by a later wake still
        // run within the wait.
        DispatchAll();
        platform::Sleep(1);
    }
    return true;
}

class MainThreadDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gJournal = {};
        gMainThread = platform::GetCurrentThreadId();
        InitMainThreadDispatcher();
    }
    void TearDown() override
    {
        // This drains what is still queued before shutdown, and whatever shutdown leaves behind is
        // dispatched after it.
        DispatchAll();
        ShutdownMainThreadDispatcher();
        DispatchAll();
    }
};

TEST_F(MainThreadDispatcherTest, AFloodFromAWorkerWakesOnceAndRunsInOrderOnTheMainThread)
{
    constexpr int kTasks = 1000;
    std::thread worker([] {
        for (int i = 0; i < kTasks; ++i) {
            Post(i);
        }
    });
    worker.join();

    std::vector<platform::MSG> wakes;
    // A thousand posts from a worker thread produce a single wake message. Dispatching it and
    // pumping must then run all of them in posting order on the main thread and release each task.
    EXPECT_EQ(TakeWakeMessages(wakes), 1);
    for (const platform::MSG& wake : wakes) {
        platform::DispatchMessage(wake);
    }
    ASSERT_TRUE(PumpUntil([] { return gJournal.ran.size() == kTasks; }));

    std::vector<int> expected(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(gJournal.ran, expected);
    EXPECT_EQ(gJournal.ranOnMainThread, std::vector<bool>(kTasks, true));
    EXPECT_EQ(gJournal.released, kTasks);
}

bool gOuterReturned = false;
bool gInnerSawOuterReturned = false;

void Inner(int, const CRefPtr<ReleaseNote>&)
{
    gInnerSawOuterReturned = gOuterReturned;
}

void Outer(int, const CRefPtr<ReleaseNote>&)
{
    // Inner is queued while Outer is still running. The test passes only if Inner runs after Outer
    // has set its flag, so a task posted during a run is never run inside that same call.
    PostToMainThread(RunTask, new NumberTask(Inner, 0, nullptr));
    gOuterReturned = true;
}

TEST_F(MainThreadDispatcherTest, ATaskPostedFromATaskRunsAfterItsPosterReturned)
{
    gOuterReturned = false;
    gInnerSawOuterReturned = false;
    PostToMainThread(RunTask, new NumberTask(Outer, 0, nullptr));
    ASSERT_TRUE(PumpUntil([] { return gInnerSawOuterReturned; }));
}

void Slow(int number, const CRefPtr<ReleaseNote>& note)
{
    // Sleeps long enough that the test below expects the dispatcher to stop after this task and
    // post a fresh wake message for tasks 2 and 3.
    platform::Sleep(200);
    Record(number, note);
}

TEST_F(MainThreadDispatcherTest, ALongTaskEndsThePumpWhichWakesItselfForTheRest)
{
    PostToMainThread(RunTask, new NumberTask(Slow, 1, nullptr));
    Post(2);
    Post(3);

    std::vector<platform::MSG> wakes;
    // The first wake message runs only task 1. A second wake message must then be queued, and
    // dispatching it runs 2 and 3.
    ASSERT_EQ(TakeWakeMessages(wakes), 1);
    platform::DispatchMessage(wakes.front());
    EXPECT_EQ(gJournal.ran, std::vector<int>{1});

    wakes.clear();
    ASSERT_EQ(TakeWakeMessages(wakes), 1);
    platform::DispatchMessage(wakes.front());
    EXPECT_EQ(gJournal.ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadDispatcherTest, ShutdownReleasesQueuedTasksAndLaterPostsWithoutRunningThem)
{
    Post(1);
    Post(2);
    // Shutdown releases both queued tasks without running them, and a post after shutdown is
    // released at once. After a new Init, posting works normally again.
    ShutdownMainThreadDispatcher();
    EXPECT_EQ(gJournal.released, 2);

    Post(3);
    EXPECT_EQ(gJournal.released, 3);

    InitMainThreadDispatcher();
    Post(4);
    ASSERT_TRUE(PumpUntil([] { return !gJournal.ran.empty(); }));
    EXPECT_EQ(gJournal.ran, std::vector<int>{4});
}

TEST(MainThreadClockTest, FollowsTheWallClockAndNeverGoesBack)
{
    const double wallSeconds = platform::GetUnixTimeMilliseconds() / 1000.0;
    double previous = MainThreadNow();
    // The clock's reading must be within 5 s of wall time, and no later read of 100000 may be
    // smaller than the one before it.
    EXPECT_NEAR(previous, wallSeconds, 5.0);
    for (int i = 0; i < 100000; ++i) {
        const double now = MainThreadNow();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}  // namespace
