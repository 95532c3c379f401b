/*
 * Checks the atomic helpers on InterlockedValue. Increment and decrement return the new value, and
 * exchange and compare-exchange return the previous one. Four threads hammering one counter must
 * land exactly on zero.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "platform/Interlocked.h"

namespace platform {
namespace {

TEST(InterlockedTest, CountsFromManyThreadsAddUpAndReturnTheNewValue)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 50000;
    InterlockedValue count{0};
    std::atomic<int> sawZeroOnDecrement{0};
    // No thread decrements before all 200000 increments are done. So the count cannot touch zero
    // early, and only the very last decrement sees it.
    std::latch allIncremented(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                EXPECT_GT(InterlockedIncrement(count), 0);
            }
            allIncremented.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                if (InterlockedDecrement(count) == 0) {
                    ++sawZeroOnDecrement;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(count.load(), 0);
    // Exactly one decrement takes the count to zero: the one a reference count deletes on.
    EXPECT_EQ(sawZeroOnDecrement.load(), 1);
}

TEST(InterlockedTest, ExchangesReturnThePreviousValue)
{
    InterlockedValue value{5};
    EXPECT_EQ(InterlockedExchange(value, 8), 5);
    EXPECT_EQ(value.load(), 8);

    // The comparand 7 differs from the stored 8, so nothing is written, yet the stored value still
    // comes back.
    EXPECT_EQ(InterlockedCompareExchange(value, 1, 7), 8);
    EXPECT_EQ(value.load(), 8);
    EXPECT_EQ(InterlockedCompareExchange(value, 1, 8), 8);
    EXPECT_EQ(value.load(), 1);
}

}  // namespace
}  // namespace platform
