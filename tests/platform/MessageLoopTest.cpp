/*
 * Tests the thread message loop: GetMessage, PeekMessage, posting, quitting, registered message
 * ids, timers and message sources. The loop runs on the test thread while helper threads post or
 * signal. WaitWitness lets a helper act only after the loop is asleep in its wait, so each test
 * proves that a post or a ready source wakes a blocked loop instead of arriving before it. The
 * expected order is: posted messages in posting order, with a source's posted message among them,
 * and a due WM_TIMER only after all of them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "WindowTestSupport.h"
#include "platform/CurrentThread.h"
#include "platform/Event.h"
#include "platform/MessageLoop.h"
#include "platform/MessageSending.h"
#include "platform/MessageSource.h"
#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"
#include "platform/Timers.h"
#include "platform/WakeupDescriptor.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedWindow;

// Tells another thread when this thread's message loop has run out of messages and sleeps in
// its wait: the loop pumps its sources right before it waits, and the kernel then shows the
// thread asleep.
class WaitWitness : public MessageSource {
public:
    // Records the constructing thread, which must be the thread whose loop is watched. The witness
    // stays registered as a source for its whole lifetime.
    WaitWitness() : thread_(GetCurrentThreadId()) { AddMessageSource(*this); }
    ~WaitWitness() override { RemoveMessageSource(*this); }
    WaitWitness(const WaitWitness&) = delete;
    WaitWitness& operator=(const WaitWitness&) = delete;

    // A descriptor nobody signals, so the witness never wakes the loop itself.
    int WaitHandle() const override { return neverReady_.Descriptor(); }
    void Pump() override { pumped_.Set(); }

    // From another thread: returns once the loop's thread is asleep in its wait.
    void AwaitBlockedLoop()
    {
        // Bounds the wait for the first pump to ten seconds.
        ASSERT_EQ(pumped_.Wait(10000), kWaitObject0);
        const std::string statPath = "/proc/self/task/" + std::to_string(thread_) + "/stat";
        // The pump runs just before the wait, so the thread can still be running for a moment. The
        // loop spins until the kernel reports state S.
        while (ThreadState(statPath) != 'S') {
            std::this_thread::yield();
        }
    }

private:
    static char ThreadState(const std::string& statPath)
    {
        std::ifstream stat(statPath);
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The state letter follows the command name's closing parenthesis. Searching from the end
        // copes with a name that itself contains ") ". An unreadable or cut-short file yields '?',
        // which keeps the caller spinning.
        const auto nameEnd = line.rfind(") ");
        return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
    }

    const ThreadId thread_;
    WakeupDescriptor neverReady_;
    // Manual reset keeps the event set after the first pump. AwaitBlockedLoop then returns even if
    // the pump happened before it started waiting.
    Event pumped_{Event::ResetKind::Manual, false};
};

TEST(MessageLoopTest, PostFromAnotherThreadWakesABlockedGetMessage)
{
    ScriptedWindow window;
    const ThreadId mainThread = GetCurrentThreadId();
    WaitWitness witness;
    // The poster acts only once GetMessage is blocked, so both posts must wake the loop.
    std::thread poster([&] {
        witness.AwaitBlockedLoop();
        EXPECT_TRUE(PostMessage(window.Handle(), WM_USER + 1, 42, -7));
        EXPECT_TRUE(PostThreadMessage(mainThread, WM_USER + 2, 0, 0));
    });
    MSG message;
    // GetMessage returns 1 for an ordinary message. The window post comes first, then the thread
    // message, which carries no window.
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.hwnd, window.Handle());
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_EQ(message.wParam, 42u);
    // Both parameters come through unchanged, the negative lParam included.
    EXPECT_EQ(message.lParam, -7);
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(message.message, WM_USER + 2);
    poster.join();
}

TEST(MessageLoopTest, PostedMessagesKeepTheirOrderAndComeBeforeADueTimer)
{
    ScriptedWindow window;
    // Set for 10 ms and then waited 100 ms, the timer is already due before any post, yet all 500
    // posts must come out first.
    ASSERT_EQ(SetTimer(window.Handle(), 1, 10), 1u);
    std::this_thread::sleep_for(100ms);
    constexpr WPARAM kCount = 500;
    // Joining the posting thread finishes every post before the first GetMessage.
    std::thread([&] {
        for (WPARAM i = 0; i < kCount; ++i) {
            PostMessage(window.Handle(), WM_USER, i, 0);
        }
    }).join();

    MSG message;
    for (WPARAM i = 0; i < kCount; ++i) {
        ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
        ASSERT_EQ(message.message, WM_USER);
        ASSERT_EQ(message.wParam, i);
    }
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 1u);
    KillTimer(window.Handle(), 1);
}

TEST(MessageLoopTest, QuitEndsTheLoopAfterTheMessagesPostedBeforeIt)
{
    // A null window sends the post to the thread's own queue.
    PostMessage(nullptr, WM_USER, 1, 0);
    PostQuitMessage(7);
    PostMessage(nullptr, WM_USER, 2, 0);

    std::vector<WPARAM> seen;
    MSG message;
    // GetMessage returns 0 for WM_QUIT, which ends the loop with the quit in message. Message 2
    // was posted after the quit request and is still delivered before it.
    while (GetMessage(message, nullptr, 0, 0) > 0) {
        seen.push_back(message.wParam);
    }
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) << "the quit request is consumed";
}

TEST(MessageLoopTest, PeekMessageRemovesOnlyWhenAskedAndHonoursTheFilter)
{
    ScriptedWindow first;
    ScriptedWindow second;
    PostMessage(first.Handle(), WM_USER + 1, 0, 0);
    PostMessage(second.Handle(), WM_USER + 2, 0, 0);

    MSG message;
    // PM_NOREMOVE shows the oldest message, for the first window, and leaves it queued.
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    // Filtering on the second window removes its message from behind the first window's.
    ASSERT_TRUE(PeekMessage(message, second.Handle(), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 2);
    // The message left is WM_USER + 1, outside WM_USER + 2..WM_USER + 9, so nothing is returned.
    EXPECT_FALSE(PeekMessage(message, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 1);
    EXPECT_FALSE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageLoopTest, RegisteredMessagesShareOneIdPerName)
{
    // One name maps to one id in the registered range. The name is compared without case, and the
    // id is shared across threads. A different name gets another id, and an empty name gives 0
    // with kErrorInvalidParameter.
    const UINT fired = RegisterWindowMessage(L"com.example.Fired");
    EXPECT_GE(fired, kFirstRegisteredMessage);
    EXPECT_LE(fired, kLastRegisteredMessage);
    EXPECT_EQ(RegisterWindowMessage(L"COM.EXAMPLE.FIRED"), fired);
    UINT fromOtherThread = 0;
    std::thread([&] { fromOtherThread = RegisterWindowMessage(L"com.example.Fired"); }).join();
    EXPECT_EQ(fromOtherThread, fired);

    const UINT other = RegisterWindowMessage(L"com.example.Other");
    EXPECT_NE(other, fired);
    EXPECT_GE(other, kFirstRegisteredMessage);

    EXPECT_EQ(RegisterWindowMessage(L""), 0u);
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

// Stands in for a display connection: readiness of its descriptor becomes a posted message.
class FakeSource : public MessageSource {
public:
    explicit FakeSource(HWND target) : target_(target) {}
    int WaitHandle() const override { return ready_.Descriptor(); }
    // Each pump that finds the descriptor ready drains it and posts one message. Its wParam counts
    // those pumps, starting at 1.
    void Pump() override
    {
        if (ready_.Drain()) {
            PostMessage(target_, WM_USER + 5, ++pumped_, 0);
        }
    }
    void MakeReady() { ready_.Signal(); }

private:
    HWND target_;
    WakeupDescriptor ready_;
    int pumped_ = 0;
};

TEST(MessageLoopTest, AMessageSourceWakesTheLoopAndComesBeforeADueTimer)
{
    ScriptedWindow window;
    FakeSource source(window.Handle());
    // Added before the first GetMessage, so the loop watches the descriptor from its first wait.
    AddMessageSource(source);

    WaitWitness witness;
    std::thread input([&] {
        // The signal comes only once the loop sleeps, so the descriptor's readiness alone has to
        // wake it.
        witness.AwaitBlockedLoop();
        source.MakeReady();
    });
    MSG message;
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    input.join();
    EXPECT_EQ(message.message, WM_USER + 5);
    EXPECT_EQ(message.wParam, 1u);

    // After 50 ms the timer is due. The ready source is still served first because its pump posts
    // a message, and posted messages precede timers.
    SetTimer(window.Handle(), 3, 10);
    std::this_thread::sleep_for(50ms);
    source.MakeReady();
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_USER + 5);
    ASSERT_EQ(GetMessage(message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, WM_TIMER);

    KillTimer(window.Handle(), 3);
    // The timer is killed before removing the source, so a WM_TIMER cannot answer the final peek.
    RemoveMessageSource(source);
    source.MakeReady();
    EXPECT_FALSE(PeekMessage(message, nullptr, 0, 0, PM_REMOVE)) << "a removed source is not pumped";
}

}  // namespace
}  // namespace platform
