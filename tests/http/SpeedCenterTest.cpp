#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "http/SpeedCenter.h"
#include "platform/TickCount.h"

namespace {

using namespace std::chrono_literals;

// The tick count stays frozen unless a test moves it, so a wait that returns without a move
// never waited.
class SpeedCenterTest : public ::testing::Test {
protected:
    void SetUp() override { platform::FreezeTickCount(3000000); }
    void TearDown() override { platform::UseRealTickCount(); }
};

TEST_F(SpeedCenterTest, SwitchedOffCountsNothingAndNeverWaits)
{
    CSpeedCenter centre;
    centre.AddDownloadSize(1ull << 40);
    EXPECT_EQ(centre.Downloaded(), 0u);
}

TEST_F(SpeedCenterTest, WaitsASecondOfTicksOnceTheFirstTenthOfTheBudgetIsReached)
{
    CSpeedCenter centre;
    centre.Enable(CSpeedCenter::kDefaultDownloadLimit);
    // The first slice allows 1048576 / 10 = 104857 bytes.
    centre.AddDownloadSize(104856);

    auto throttled = std::async(std::launch::async, [&centre] { centre.AddDownloadSize(1); });
    // Longer than the whole wait in real time: only ticks end it.
    EXPECT_EQ(throttled.wait_for(1100ms), std::future_status::timeout);
    platform::AdvanceTickCount(CSpeedCenter::kMaxWaitMs - 1);
    EXPECT_EQ(throttled.wait_for(100ms), std::future_status::timeout);
    platform::AdvanceTickCount(1);
    EXPECT_EQ(throttled.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(centre.Downloaded(), 104857u);
}

}  // namespace
