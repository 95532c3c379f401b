/*
 * Tests window and thread timers. SetTimer on a window posts WM_TIMER to that window's procedure,
 * while SetTimer with no window has DispatchMessage call the given procedure. KillTimer stops
 * either kind. The tests drive the loop with PumpUntil and record procedure calls in the global
 * gTimerProcCalls, reset at the start of each test that uses it. They also check that setting an
 * id again replaces the timer, that an overdue timer yields one message, that nested loops get
 * timers, and that only the owning thread may set a window timer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/Messages.h"
#include "platform/Timers.h"
#include "platform/Window.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::PumpUntil;
using testing::ScriptedWindow;

// The record of the last CountingTimerProc call. Its window starts non-null, so an expectation of
// nullptr proves the procedure received it.
struct TimerProcCalls {
    int count = 0;
    HWND window = reinterpret_cast<HWND>(1);
    UINT message = 0;
    UINT_PTR id = 0;
};
TimerProcCalls gTimerProcCalls;

void CountingTimerProc(HWND window, UINT message, UINT_PTR id, std::uint32_t)
{
    ++gTimerProcCalls.count;
    gTimerProcCalls.window = window;
    gTimerProcCalls.message = message;
    gTimerProcCalls.id = id;
}

TEST(TimerTest, WindowTimerReachesTheWindowProcedureAndSettingItAgainReplacesIt)
{
    ScriptedWindow window;
    // The second SetTimer replaces the 600000 ms period with 20 ms, so two firings within
    // PumpUntil's limit can only come from the replacement.
    ASSERT_EQ(SetTimer(window.Handle(), 5, 600000), 5u);
    ASSERT_EQ(SetTimer(window.Handle(), 5, 20), 5u);
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 5) >= 2; }));
    // A window timer set without a procedure carries 0 in lParam.
    EXPECT_EQ(window.Received().back().lParam, 0);
    EXPECT_TRUE(KillTimer(window.Handle(), 5));
    // The second KillTimer fails because the first one already removed the timer.
    EXPECT_FALSE(KillTimer(window.Handle(), 5));
}

TEST(TimerTest, ThreadTimerCallsItsProcedureThroughDispatchMessage)
{
    gTimerProcCalls = {};
    const UINT_PTR id = SetTimer(nullptr, 100, 20, &CountingTimerProc);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(PumpUntil([] { return gTimerProcCalls.count >= 3; }));
    EXPECT_EQ(gTimerProcCalls.window, nullptr);
    EXPECT_EQ(gTimerProcCalls.message, WM_TIMER);
    EXPECT_EQ(gTimerProcCalls.id, id);

    // With id 0, SetTimer picks a fresh id for the thread timer.
    const UINT_PTR second = SetTimer(nullptr, 0, 20, &CountingTimerProc);
    EXPECT_NE(second, id) << "every new thread timer gets its own id";
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_EQ(SetTimer(nullptr, id, 20, &CountingTimerProc), id) << "a known id is replaced";
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST(TimerTest, KilledTimersStopFiring)
{
    gTimerProcCalls = {};
    ScriptedWindow window;
    SetTimer(window.Handle(), 7, 20);
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 20, &CountingTimerProc);
    // Both timers must fire at least once, so the counts taken after killing them start from a
    // known firing.
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 7) >= 1 && gTimerProcCalls.count >= 1; }));
    ASSERT_TRUE(KillTimer(window.Handle(), 7));
    ASSERT_TRUE(KillTimer(nullptr, threadTimer));
    const int windowTimerFirings = window.CountOf(WM_TIMER, 7);
    const int threadTimerFirings = gTimerProcCalls.count;

    // The 300 ms timer 8 gives the loop enough time for a killed 20 ms timer to fire many times if
    // it were still alive.
    SetTimer(window.Handle(), 8, 300);
    ASSERT_TRUE(PumpUntil([&] { return window.CountOf(WM_TIMER, 8) >= 1; }));
    EXPECT_EQ(window.CountOf(WM_TIMER, 7), windowTimerFirings);
    EXPECT_EQ(gTimerProcCalls.count, threadTimerFirings);
    KillTimer(window.Handle(), 8);
}

TEST(TimerTest, ATimerDueSeveralTimesFiresOnce)
{
    ScriptedWindow window;
    SetTimer(window.Handle(), 9, 300);
    // 1100 ms spans three 300 ms periods, yet the queue holds a single WM_TIMER for timer 9.
    std::this_thread::sleep_for(1100ms);
    MSG message;
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    KillTimer(window.Handle(), 9);
}

TEST(TimerTest, AForgedTimerMessageCallsNoProcedure)
{
    gTimerProcCalls = {};
    // lParam carries a procedure address, but no thread timer with id 77 exists, so dispatch must
    // not call it.
    DispatchMessage(MSG{nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(&CountingTimerProc), 0});
    EXPECT_EQ(gTimerProcCalls.count, 0);
}

TEST(TimerTest, ANestedLoopInsideAWindowProcedureSeesTimers)
{
    HWND self = nullptr;
    int nestedTimerFirings = 0;
    bool nestedLoopSawTimers = false;
    ScriptedWindow window([&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_TIMER && wParam == 3) {
            ++nestedTimerFirings;
            return 0;
        }
        if (message != WM_USER) {
            return std::nullopt;
        }
        // The handler runs its own PumpUntil inside WM_USER, so timer 3 fires through the nested
        // loop and reenters this handler with WM_TIMER.
        SetTimer(self, 3, 20);
        nestedLoopSawTimers = PumpUntil([&] { return nestedTimerFirings >= 2; });
        KillTimer(self, 3);
        return 0;
    });
    self = window.Handle();
    // The message is posted, not sent, so the outer PumpUntil dispatches WM_USER and the nested
    // loop starts from inside a dispatch.
    PostMessage(self, WM_USER, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return nestedLoopSawTimers; }));
}

TEST(TimerTest, WindowTimersNeedAWindowOfTheCallingThread)
{
    ScriptedWindow window;
    // Starts nonzero, so the expectation of 0 shows that SetTimer really returned failure.
    UINT_PTR fromOtherThread = 1;
    ErrorCode otherThreadError = 0;
    std::thread([&] {
        fromOtherThread = SetTimer(window.Handle(), 1, 20);
        otherThreadError = GetLastError();
    }).join();
    EXPECT_EQ(fromOtherThread, 0u);
    EXPECT_EQ(otherThreadError, kErrorAccessDenied);

    // A destroyed handle is rejected with a different error than another thread's window.
    const HWND gone = testing::CreatePlainWindow();
    DestroyWindow(gone);
    EXPECT_EQ(SetTimer(gone, 1, 20), 0u);
    EXPECT_EQ(GetLastError(), kErrorInvalidWindowHandle);
}

}  // namespace
}  // namespace platform
