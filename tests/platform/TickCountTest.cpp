/*
 * Tests the tick count seam. The real count follows the clock, FreezeTickCount pins it to a value
 * that only AdvanceTickCount moves, and UseRealTickCount returns it to the clock. The performance
 * counter keeps real time while the count is frozen. TearDown releases any frozen count after each
 * test, so later tests see the real clock.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/CurrentThread.h"
#include "platform/PerformanceCounter.h"
#include "platform/TickCount.h"

namespace platform {
namespace {

class TickCountTest : public ::testing::Test {
protected:
    // Runs after every test, even a failed one, so a frozen count never leaks into the next test.
    void TearDown() override { UseRealTickCount(); }
};

TEST_F(TickCountTest, RealCountAdvancesWithTime)
{
    const std::uint64_t before = GetTickCount64();
    const std::uint32_t before32 = GetTickCount();
    Sleep(50);
    EXPECT_GE(GetTickCount64() - before, 50u);
    // The cast keeps the 32-bit difference modular, so the check still holds if GetTickCount wraps
    // during the sleep.
    EXPECT_GE(static_cast<std::uint32_t>(GetTickCount() - before32), 50u);
}

TEST_F(TickCountTest, FrozenCountMovesOnlyWhenAdvancedAndWrapsAt32Bits)
{
    FreezeTickCount(1000);
    Sleep(20);
    EXPECT_EQ(GetTickCount(), 1000u);
    AdvanceTickCount(500);
    EXPECT_EQ(GetTickCount(), 1500u);

    // Worked: 0xFFFFFFF0 + 0x20 = 0x100000010. The 32-bit view keeps the low bits, 0x10, while the
    // 64-bit count carries the overflow.
    FreezeTickCount(0xFFFFFFF0u);
    const std::uint32_t beforeWrap = GetTickCount();
    AdvanceTickCount(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010u);
    EXPECT_EQ(static_cast<std::uint32_t>(GetTickCount() - beforeWrap), 0x20u);
}

TEST_F(TickCountTest, AdvancingTheRealCountFreezesItAheadAndReleasingReturnsToTheClock)
{
    const std::uint64_t real = GetTickCount64();
    // Advancing while on the real clock freezes the count at the real value plus the step, so the
    // read after the sleep must match exactly.
    AdvanceTickCount(60000);
    const std::uint64_t advanced = GetTickCount64();
    EXPECT_GE(advanced, real + 60000);
    Sleep(20);
    EXPECT_EQ(GetTickCount64(), advanced);

    UseRealTickCount();
    // Back on the clock, the count is below the frozen value because far less than 60000 ms has
    // passed since `real`.
    EXPECT_LT(GetTickCount64(), advanced);
    EXPECT_GE(GetTickCount64(), real);
}

TEST_F(TickCountTest, AdvancesFromManyThreadsAllCount)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    // Four threads each add 1 ten thousand times, with reads mixed in. The total is exactly 40000
    // only if no advance is lost between threads.
    FreezeTickCount(0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([] {
            for (int round = 0; round < kRounds; ++round) {
                AdvanceTickCount(1);
                GetTickCount();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(GetTickCount64(), static_cast<std::uint64_t>(kThreads) * kRounds);
}

TEST_F(TickCountTest, PerformanceCounterMeasuresElapsedTimeAndIsNotFrozenByTheSeam)
{
    FreezeTickCount(5);
    const std::int64_t before = QueryPerformanceCounter();
    Sleep(50);
    const std::int64_t elapsed = QueryPerformanceCounter() - before;
    // Worked: at a frequency of 10,000,000 counts per second, 50 ms must give at least 500,000
    // counts. The tick count frozen at 5 does not hold this counter back.
    EXPECT_GE(elapsed, QueryPerformanceFrequency() * 50 / 1000);
}

}  // namespace
}  // namespace platform
