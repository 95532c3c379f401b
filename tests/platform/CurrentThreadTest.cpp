/*
 * Checks that GetCurrentThreadId gives distinct ids to threads that are alive at the same time,
 * that GetCurrentProcessId is the same and non-zero in all of them, and that Sleep waits at least
 * the requested time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "platform/CurrentThread.h"

namespace platform {
namespace {

TEST(CurrentThreadTest, ThreadsHaveDistinctIdsInOneProcess)
{
    constexpr int kThreads = 4;
    std::vector<std::uint32_t> threadIds(kThreads);
    std::vector<std::uint32_t> processIds(kThreads);
    std::latch allRead(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes only its own slot i, and the joins below order those writes before
        // the main thread reads them.
        threads.emplace_back([&, i] {
            threadIds[i] = GetCurrentThreadId();
            processIds[i] = GetCurrentProcessId();
            // Keeps every thread alive until all have read their id, so no id is reused.
            allRead.arrive_and_wait();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::set<std::uint32_t> distinct(threadIds.begin(), threadIds.end());
    distinct.insert(GetCurrentThreadId());
    // The four worker ids plus the main thread's must give five distinct values.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads + 1));
    for (const std::uint32_t processId : processIds) {
        EXPECT_EQ(processId, GetCurrentProcessId());
    }
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(CurrentThreadTest, SleepLastsAtLeastTheGivenTime)
{
    for (const std::uint32_t ms : {0u, 1u, 120u, 1250u}) {
        const auto start = std::chrono::steady_clock::now();
        Sleep(ms);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms << " ms";
    }
}

}  // namespace
}  // namespace platform
