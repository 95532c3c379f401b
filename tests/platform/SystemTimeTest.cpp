/*
 * Tests the time functions: local time against system time under several TZ settings, agreement of
 * the Unix and file-time clocks with std::chrono, exact calendar-to-file-time conversions, and
 * rejection of out-of-range fields. FixedTimeZone changes TZ for one scope and puts it back
 * afterward.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "platform/Environment.h"
#include "platform/LastError.h"
#include "platform/SystemTime.h"

namespace platform {
namespace {

// File times count 100-nanosecond units, so one second is ten million units.
constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

// Puts the process into a fixed time zone for one test and restores the previous one.
class FixedTimeZone {
public:
    explicit FixedTimeZone(const std::string& zone) : previous_(GetEnvironmentVariable("TZ"))
    {
        SetEnvironmentVariable("TZ", zone);
    }
    // When TZ was unset before, it is set to :/etc/localtime instead of being left empty.
    ~FixedTimeZone() { SetEnvironmentVariable("TZ", previous_.value_or(":/etc/localtime")); }

private:
    std::optional<std::string> previous_;
};

TEST(SystemTimeTest, LocalTimeIsTheSystemTimeShiftedByTheZone)
{
    // POSIX TZ strings give the offset west of UTC. XYZ-5:30 is therefore 5 h 30 min ahead (19800
    // s), and ABC+3 is 3 h behind.
    const struct {
        const char* zone;
        std::int64_t offsetSeconds;
    } cases[] = {
        {"UTC0", 0},
        {"XYZ-5:30", 5 * 3600 + 30 * 60},
        {"ABC+3", -3 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        FixedTimeZone zone(c.zone);
        const SystemTime local = GetLocalTime();
        const FileTime utcNow = GetSystemTimeAsFileTime();

        FileTime localAsFileTime = 0;
        ASSERT_TRUE(SystemTimeToFileTime(local, &localAsFileTime));
        // Converting the local fields as though they were UTC and subtracting UTC now gives the
        // zone offset. The 5-second slack covers the time between the two reads.
        const std::int64_t shift = static_cast<std::int64_t>(localAsFileTime - utcNow);
        EXPECT_LT(std::llabs(shift - c.offsetSeconds * kFileTimeUnitsPerSecond), 5 * kFileTimeUnitsPerSecond);

        using namespace std::chrono;
        const year_month_day date{year(local.year), month(local.month), day(local.day)};
        ASSERT_TRUE(date.ok());
        // c_encoding numbers Sunday as 0, the same numbering dayOfWeek must use.
        EXPECT_EQ(local.dayOfWeek, weekday(sys_days(date)).c_encoding());
        EXPECT_LT(local.hour, 24);
        EXPECT_LT(local.milliseconds, 1000);
    }
}

TEST(SystemTimeTest, SystemClocksAgreeWithTheStandardClock)
{
    const double standardMs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()) / 1000.0;
    const double unixMs = GetUnixTimeMilliseconds();
    // Subtracts the file time of the Unix epoch, then divides by 10000 units per millisecond.
    const double fileTimeMs = static_cast<double>(GetSystemTimeAsFileTime() - kFileTimeOfUnixEpoch) / 10000.0;
    EXPECT_NEAR(unixMs, standardMs, 1000.0);
    EXPECT_NEAR(fileTimeMs, standardMs, 1000.0);

    bool sawFraction = false;
    // Within 100 reads at least one must carry a fractional millisecond, showing the clock keeps
    // sub-millisecond precision.
    for (int i = 0; i < 100 && !sawFraction; ++i) {
        const double ms = GetUnixTimeMilliseconds();
        sawFraction = ms != std::floor(ms);
    }
    EXPECT_TRUE(sawFraction);
}

TEST(SystemTimeTest, ConvertsCalendarFieldsToFileTimes)
{
    // The fields are year, month, day of week, day, hour, minute, second and millisecond.
    // 1601-01-01 is file time 0, and the 2024 case lands on a leap day.
    const struct {
        SystemTime time;
        FileTime expected;
    } cases[] = {
        {{1601, 1, 0, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, kFileTimeOfUnixEpoch},
        {{2017, 3, 4, 9, 14, 5, 31, 250}, 131335419312500000},
        {{2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000},
    };
    for (const auto& c : cases) {
        // Starting at 1 lets the 1601 case show that 0 was actually written.
        FileTime fileTime = 1;
        ASSERT_TRUE(SystemTimeToFileTime(c.time, &fileTime)) << c.time.year;
        EXPECT_EQ(fileTime, c.expected) << c.time.year;
    }
}

TEST(SystemTimeTest, RejectsFieldsOutOfRange)
{
    // The cases are 29 February in the non-leap year 2023, month 13, day 0, hour 24, minute 60,
    // 1000 ms, and a date before 1601.
    const SystemTime invalid[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0}, {2023, 13, 0, 1, 0, 0, 0, 0}, {2023, 1, 0, 0, 0, 0, 0, 0},
        {2023, 1, 0, 1, 24, 0, 0, 0}, {2023, 1, 0, 1, 0, 60, 0, 0}, {2023, 1, 0, 1, 0, 0, 0, 1000},
        {1600, 12, 0, 31, 0, 0, 0, 0},
    };
    for (const SystemTime& time : invalid) {
        SetLastError(kErrorSuccess);
        FileTime fileTime = 0;
        EXPECT_FALSE(SystemTimeToFileTime(time, &fileTime));
        EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
    }
}

}  // namespace
}  // namespace platform
