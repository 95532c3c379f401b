/*
 * Checks Event behaviour. An auto-reset event is cleared by the first wait it satisfies, while a
 * manual-reset one stays signalled until Reset. Wait(ms) gives up after at least ms. Set wakes one
 * blocked waiter or all of them, depending on the kind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/CurrentThread.h"
#include "platform/Event.h"

namespace platform {
namespace {

// Upper bound for waits and polling, long enough that a slow machine does not time out a wait that
// is meant to succeed.
constexpr std::uint32_t kGenerousMs = 10000;

TEST(EventTest, AutoResetIsConsumedByOneWaitAndManualResetStaysUntilReset)
{
    const struct {
        Event::ResetKind kind;
        bool initiallySignalled;
        WaitResult secondWait;
    } cases[] = {
        {Event::ResetKind::Automatic, false, kWaitTimeout},
        {Event::ResetKind::Automatic, true, kWaitTimeout},
        {Event::ResetKind::Manual, false, kWaitObject0},
        {Event::ResetKind::Manual, true, kWaitObject0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "manual " << (c.kind == Event::ResetKind::Manual) << ", initially "
                                          << c.initiallySignalled);
        Event event(c.kind, c.initiallySignalled);
        if (!c.initiallySignalled) {
            EXPECT_EQ(event.Wait(0), kWaitTimeout);
            event.Set();
        }
        EXPECT_EQ(event.Wait(0), kWaitObject0);
        // The second zero-timeout wait tells the kinds apart: it times out for automatic and
        // succeeds for manual.
        EXPECT_EQ(event.Wait(0), c.secondWait);

        event.Set();
        // Reset after Set leaves either kind unsignalled.
        event.Reset();
        EXPECT_EQ(event.Wait(0), kWaitTimeout);
    }
}

TEST(EventTest, WaitGivesUpAfterItsTimeOut)
{
    Event event(Event::ResetKind::Manual, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.Wait(150), kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(EventTest, SetReleasesOneBlockedWaiterOfAnAutoResetEventAndAllOfAManualOne)
{
    for (const auto kind : {Event::ResetKind::Automatic, Event::ResetKind::Manual}) {
        const bool manual = kind == Event::ResetKind::Manual;
        SCOPED_TRACE(manual ? "manual" : "automatic");
        Event event(kind, false);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i) {
            waiters.emplace_back([&] {
                if (event.Wait(kGenerousMs) == kWaitObject0) {
                    ++released;
                }
            });
        }
        // Lets both waiters block first, so that Set has to wake them.
        Sleep(200);

        event.Set();
        const int expected = manual ? 2 : 1;
        // Polls every 10 ms until the expected count is reached or kGenerousMs has passed. The
        // further 200 ms gives a second waiter that was wrongly released time to be counted.
        for (int waited = 0; released < expected && waited < static_cast<int>(kGenerousMs); waited += 10) {
            Sleep(10);
        }
        Sleep(200);
        EXPECT_EQ(released.load(), expected);

        if (!manual) {
            // A second Set releases the waiter still blocked on the auto-reset event, so the join
            // does not wait out its full timeout.
            event.Set();
        }
        for (auto& waiter : waiters) {
            waiter.join();
        }
        EXPECT_EQ(released.load(), 2);
    }
}

}  // namespace
}  // namespace platform
