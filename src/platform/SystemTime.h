#pragma once

#include <cstdint>

// Wall-clock time: now as a count since an epoch, and broken down into calendar fields.
namespace platform {

// A calendar moment, field by field. dayOfWeek counts from Sunday = 0; month and day from 1.
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// 100-nanosecond intervals since 1 January 1601.
using FileTime = std::uint64_t;

// The file time of 1 January 1970 00:00.
inline constexpr FileTime kFileTimeOfUnixEpoch = 116444736000000000ULL;

// Now in the local time zone (TZ, else the system's zone).
SystemTime GetLocalTime();

// `secondsSince1970` in the local time zone; false with last error 87 when it cannot be shown.
bool UnixTimeToLocalTime(std::int64_t secondsSince1970, SystemTime* localTime);

// Now, UTC, as a file time.
FileTime GetSystemTimeAsFileTime();

// Milliseconds since 1970 UTC, with the clock's sub-millisecond part as the fraction.
double GetUnixTimeMilliseconds();

// The file time of `time` taken as it stands, no zone applied (dayOfWeek is ignored). False
// with last error 87 when a field is out of range.
bool SystemTimeToFileTime(const SystemTime& time, FileTime* fileTime);

}  // namespace platform
