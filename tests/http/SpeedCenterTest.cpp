#include <gtest/gtest.h>

#include <chrono>

#include "http/SpeedCenter.h"

namespace {

std::chrono::milliseconds TimeOf(CSpeedCenter& centre, std::uint64_t bytes)
{
    const auto start = std::chrono::steady_clock::now();
    centre.AddDownloadSize(bytes);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(SpeedCenterTest, SwitchedOffCountsNothingAndNeverWaits)
{
    CSpeedCenter centre;
    EXPECT_LT(TimeOf(centre, 1ull << 40), std::chrono::milliseconds(900));
    EXPECT_EQ(centre.Downloaded(), 0u);
}

TEST(SpeedCenterTest, WaitsOnceTheFirstTenthOfTheBudgetIsReached)
{
    CSpeedCenter centre;
    centre.Enable(CSpeedCenter::kDefaultDownloadLimit);
    // The first slice allows 1048576 / 10 = 104857 bytes.
    EXPECT_LT(TimeOf(centre, 104856), std::chrono::milliseconds(900));
    EXPECT_GE(TimeOf(centre, 1), std::chrono::milliseconds(900));
    EXPECT_EQ(centre.Downloaded(), 104857u);
}

}  // namespace
