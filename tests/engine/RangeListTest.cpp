/*
 * Checks RangeList, a set of inclusive byte ranges kept in order. Adding merges ranges that
 * overlap, keeps merely adjacent ones apart, and refuses inverted ranges or ranges already held.
 * Removing trims or splits each range the cut touches. The limit queries count only bytes at or
 * below the limit.
 */
#include <gtest/gtest.h>

#include "engine/RangeList.h"

namespace {

using Ranges = std::vector<ByteRange>;

TEST(RangeListTest, AddUnitesOverlapsOnlyAndRefusesWhatIsAlreadyHeld)
{
    RangeList list;
    EXPECT_TRUE(list.AddRange(0, 9));
    // {10, 19} starts right after {0, 9} but stays a separate entry, because touching is not
    // overlapping.
    EXPECT_TRUE(list.AddRange(10, 19));
    EXPECT_EQ(list.Ranges(), (Ranges{{0, 9}, {10, 19}}));
    // (12, 15) lies wholly inside {10, 19}, so nothing changes and the call reports false. The
    // inverted (5, 4) is refused the same way.
    EXPECT_FALSE(list.AddRange(12, 15));
    EXPECT_FALSE(list.AddRange(5, 4));
    EXPECT_TRUE(list.AddRange(40, 49));
    // (5, 12) overlaps both {0, 9} and {10, 19}, so all three collapse into one range, {0, 19}.
    EXPECT_TRUE(list.AddRange(5, 12));
    // The union goes in order: the first range is the lowest one.
    EXPECT_EQ(list.Ranges(), (Ranges{{0, 19}, {40, 49}}));
}

TEST(RangeListTest, RemoveCutsEveryRangeItTouches)
{
    struct Case {
        Ranges before;
        ByteRange cut;
        Ranges after;
        bool changed;
    };
    const Case cases[] = {
        {{{0, 9}}, {3, 5}, {{0, 2}, {6, 9}}, true},
        {{{0, 9}, {20, 29}}, {5, 24}, {{0, 4}, {25, 29}}, true},
        {{{0, 9}, {20, 29}}, {0, 29}, {}, true},
        {{{10, 19}}, {0, 9}, {{10, 19}}, false},
        {{{10, 19}}, {15, 14}, {{10, 19}}, false},
        {{{0, 0}}, {0, 0}, {}, true},
    };
    for (const auto& testCase : cases) {
        RangeList list;
        for (const auto& range : testCase.before) {
            list.AddRange(range.start, range.end);
        }
        EXPECT_EQ(list.RemoveRange(testCase.cut.start, testCase.cut.end), testCase.changed);
        EXPECT_EQ(list.Ranges(), testCase.after);
    }
}

TEST(RangeListTest, ClearAndCountLookOnlyAtBytesUpToTheLimit)
{
    RangeList list;
    EXPECT_TRUE(list.IsClearUpTo(100));
    EXPECT_EQ(list.CountUpTo(100), 0);
    list.AddRange(50, 59);
    list.AddRange(200, 299);
    EXPECT_TRUE(list.IsClearUpTo(49));
    EXPECT_FALSE(list.IsClearUpTo(50));
    EXPECT_EQ(list.CountUpTo(54), 5);
    // The limit is inclusive: 54 takes 50..54, which is 5 bytes. 249 takes all 10 of 50..59 plus
    // the 50 bytes of 200..249, giving 60.
    EXPECT_EQ(list.CountUpTo(249), 60);
    EXPECT_EQ(list.CountUpTo(1000), 110);
}

}  // namespace
