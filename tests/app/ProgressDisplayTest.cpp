/*
 * Checks the installer's progress arithmetic through pure functions. BarLength maps downloaded
 * bytes plus an install counter onto a bar width. BubbleText and BubbleRect turn that width into
 * the percentage label and its position, and BarImage turns it into a skin image attribute.
 * NextFakeProgress and NextAdvertisement step the counters. The cases show the download filling 90
 * % of a 540-wide bar and the counter, from 0 to 900, filling the last 10 %.
 */
#include "app/ProgressDisplay.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressDisplayTest, BarAndBubbleFollowTheBytesThenTheInstallCounter)
{
    // Traced through BarLength with a 540 bar: 1000 of 4000 bytes gives 0.25 × 486 = 121.5, kept
    // as 121. A counter of 450 adds half of the remaining 54, so 486 + 27 = 513. The bubble texts
    // equal the length over 500 as a percent, rounded down (121 → 24 %, 540 → 108 %), so a full
    // bar reads above 100 %.
    const struct {
        std::int64_t total;
        std::int64_t done;
        int fake;
        int length;
        const wchar_t* bubble;
    } cases[] = {
        {0, 0, 0, 0, L"0%"},            // before the first report
        {4000, 1000, 0, 121, L"24%"},
        {1, 1, 0, 486, L"97%"},         // the download is done: 90 % of the bar
        {1, 1, 450, 513, L"102%"},
        {1, 1, 900, 540, L"108%"},
    };
    for (const auto& c : cases) {
        const int length = ProgressDisplay::BarLength(c.total, c.done, c.fake, 540);
        EXPECT_EQ(length, c.length) << c.total << " " << c.done << " " << c.fake;
        EXPECT_EQ(ProgressDisplay::BubbleText(length), c.bubble);
    }
    // The bubble is 28 wide, centred on the bar end at 121, and sits 34 to 11 pixels above the
    // given 319.
    const SkinUI::RECT bubble = ProgressDisplay::BubbleRect(121, 319);
    EXPECT_EQ(bubble.left, 107);
    EXPECT_EQ(bubble.right, 135);
    EXPECT_EQ(bubble.top, 285);
    EXPECT_EQ(bubble.bottom, 308);
    EXPECT_EQ(ProgressDisplay::BarImage(121), L" file='progress_fore.png' source='0,10,470,16'  dest='0,0,121,6' ");
}

// Ticks until the counter first reaches `target`, from `start`.
int TicksTo(int start, int target, bool fastFinish, int& value)
{
    value = start;
    int ticks = 0;
    while (value < target) {
        value = ProgressDisplay::NextFakeProgress(value, fastFinish);
        ++ticks;
    }
    return ticks;
}

TEST(ProgressDisplayTest, InstallCounterSlowsDownAndRunsFastOnceTheInstallIsDone)
{
    int value = 0;
    // Ticks per stage: 0→450 takes 150 ticks (3 a tick), 450→675 another 113, and 675→900 another
    // 225 (1 a tick), so the counter slows as it nears 900.
    EXPECT_EQ(TicksTo(0, 450, false, value), 150);
    EXPECT_EQ(TicksTo(0, 675, false, value), 263);
    EXPECT_EQ(TicksTo(0, 900, false, value), 488);
    EXPECT_EQ(value, 900);
    // Without fastFinish the counter still creeps past 900, one a tick. With fastFinish it covers
    // 700→901 in 23 ticks and overshoots to 907.
    EXPECT_EQ(ProgressDisplay::NextFakeProgress(value, false), 901);
    EXPECT_EQ(TicksTo(700, 901, true, value), 23);
    EXPECT_EQ(value, 907);
}

TEST(ProgressDisplayTest, AdvertisementsRotateThroughFourPictures)
{
    // Starting at 1, the first picture shown is ad02, and the index wraps from ad03 back to ad00.
    int counter = 1;
    std::wstring shown;
    for (int firing = 0; firing < 5; ++firing) {
        counter = ProgressDisplay::NextAdvertisement(counter);
        shown += ProgressDisplay::AdvertisementImage(counter) + L" ";
    }
    EXPECT_EQ(shown, L"file='ad02.png' file='ad03.png' file='ad00.png' file='ad01.png' file='ad02.png' ");
}

}  // namespace
