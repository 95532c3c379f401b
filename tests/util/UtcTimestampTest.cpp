/*
 * Checks that UtcTimestamp::Parse accepts only the strict form YYYY-MM-DDTHH:MM:SSZ naming a real
 * UTC second, and that Format writes that form so each formatted time parses back to itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "util/UtcTimestamp.h"

namespace {

using namespace std::chrono;

TEST(UtcTimestampTest, OnlyTheOneFormOfAValidInstantParses)
{
    EXPECT_EQ(UtcTimestamp::Parse("2026-12-20T14:00:00Z"), sys_days{2026y / December / 20} + 14h);
    // 2028 is a leap year, so February 29 at 23:59:59 is one second before March 1.
    EXPECT_EQ(UtcTimestamp::Parse("2028-02-29T23:59:59Z"), sys_days{2028y / March / 1} - 1s);
    // Refused: a missing or lower-case Z or T, a space separator, a fraction, an offset, a leading
    // space, February 29 of a common year, out-of-range fields including hour 24 and second 60,
    // and a signed year.
    const std::vector<std::string> refused = {
        "",
        "2026-12-20T14:00:00",
        "2026-12-20T14:00:00z",
        "2026-12-20t14:00:00Z",
        "2026-12-20 14:00:00Z",
        "2026-12-20T14:00:00.5Z",
        "2026-12-20T14:00:00+00:00",
        " 2026-12-20T14:00:00Z",
        "2027-02-29T00:00:00Z",
        "2026-13-01T00:00:00Z",
        "2026-00-10T00:00:00Z",
        "2026-12-32T00:00:00Z",
        "2026-12-20T24:00:00Z",
        "2026-12-20T14:60:00Z",
        "2026-12-20T14:00:60Z",
        "+026-12-20T14:00:00Z",
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(UtcTimestamp::Parse(text)) << text;
    }
}

TEST(UtcTimestampTest, AFormattedInstantParsesBack)
{
    // The epoch and the last second of year 9999 are included as extremes.
    for (const sys_seconds time : {sys_seconds{}, sys_days{2026y / December / 20} + 14h + 5min + 9s,
                                   sys_days{9999y / December / 31} + 86399s}) {
        const std::string text = UtcTimestamp::Format(time);
        EXPECT_EQ(UtcTimestamp::Parse(text), time) << text;
    }
    EXPECT_EQ(UtcTimestamp::Format(sys_days{2026y / January / 2} + 3h + 4min + 5s), "2026-01-02T03:04:05Z");
}

}  // namespace
