/*
 * Checks that CriticalSection can be re-entered by the thread holding it, stays closed to other
 * threads until every entry is left, and keeps nested read-modify-write steps from several threads
 * from interleaving.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/CriticalSection.h"

namespace platform {
namespace {

// Runs TryEnter on a fresh thread and leaves again if it got in, so a probe never leaves the
// section held. The join orders the write of entered before it is returned.
bool TryEnterFromAnotherThread(CriticalSection& section)
{
    bool entered = false;
    std::thread([&] {
        entered = section.TryEnter();
        if (entered) {
            section.Leave();
        }
    }).join();
    return entered;
}

TEST(CriticalSectionTest, IsHeldUntilEveryEnterOfItsHolderIsLeft)
{
    CriticalSection section;
    section.Enter();
    ASSERT_TRUE(section.TryEnter());
    // Three entries are now held (Enter, TryEnter, Enter), so the probes fail after one and after
    // two Leave calls and succeed only after the third.
    section.Enter();

    EXPECT_FALSE(TryEnterFromAnotherThread(section));
    section.Leave();
    EXPECT_FALSE(TryEnterFromAnotherThread(section));
    section.Leave();
    EXPECT_FALSE(TryEnterFromAnotherThread(section));
    section.Leave();
    EXPECT_TRUE(TryEnterFromAnotherThread(section));
}

TEST(CriticalSectionTest, KeepsNestedUpdatesFromManyThreadsApart)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    CriticalSection section;
    long long total = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                section.Enter();
                // The read and the write sit at different nesting depths, so any lost update
                // leaves total below 4 × 20000 = 80000.
                const long long seen = total;
                section.Enter();
                total = seen + 1;
                section.Leave();
                section.Leave();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(total, static_cast<long long>(kThreads) * kRounds);
}

}  // namespace
}  // namespace platform
