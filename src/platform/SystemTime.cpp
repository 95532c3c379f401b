#include "platform/SystemTime.h"

#include <time.h>

#include <chrono>
#include <mutex>

#include "platform/LastError.h"

namespace platform {

namespace {

constexpr std::int64_t kFileTimeUnitsPerSecond = 10000000;

timespec RealTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

SystemTime GetLocalTime()
{
    const timespec now = RealTimeNow();
    SystemTime time;
    UnixTimeToLocalTime(now.tv_sec, &time);
    time.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
    return time;
}

bool UnixTimeToLocalTime(std::int64_t secondsSince1970, SystemTime* localTime)
{
    // The C library serialises its zone data with a lock of its own that the thread sanitizer
    // cannot see; this one makes the order visible (loggers on workers, records on the main
    // thread convert at the same time).
    static std::mutex zoneLock;
    const std::lock_guard<std::mutex> guard(zoneLock);
    // Re-reads TZ so that a zone change made while the program runs is seen.
    tzset();
    const time_t seconds = static_cast<time_t>(secondsSince1970);
    tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    localTime->year = static_cast<std::uint16_t>(fields.tm_year + 1900);
    localTime->month = static_cast<std::uint16_t>(fields.tm_mon + 1);
    localTime->dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
    localTime->day = static_cast<std::uint16_t>(fields.tm_mday);
    localTime->hour = static_cast<std::uint16_t>(fields.tm_hour);
    localTime->minute = static_cast<std::uint16_t>(fields.tm_min);
    localTime->second = static_cast<std::uint16_t>(fields.tm_sec);
    localTime->milliseconds = 0;
    return true;
}

FileTime GetSystemTimeAsFileTime()
{
    const timespec now = RealTimeNow();
    return kFileTimeOfUnixEpoch + static_cast<FileTime>(now.tv_sec) * kFileTimeUnitsPerSecond +
           static_cast<FileTime>(now.tv_nsec / 100);
}

double GetUnixTimeMilliseconds()
{
    const timespec now = RealTimeNow();
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool SystemTimeToFileTime(const SystemTime& time, FileTime* fileTime)
{
    using namespace std::chrono;
    const year_month_day date{year(time.year), month(time.month), day(time.day)};
    if (!date.ok() || time.year < 1601 || time.hour > 23 || time.minute > 59 || time.second > 59 ||
        time.milliseconds > 999) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    const auto sinceUnixEpoch = sys_days(date).time_since_epoch() + hours(time.hour) + minutes(time.minute) +
                                seconds(time.second) + milliseconds(time.milliseconds);
    const auto units = duration_cast<duration<std::int64_t, std::ratio<1, kFileTimeUnitsPerSecond>>>(sinceUnixEpoch);
    *fileTime = static_cast<FileTime>(static_cast<std::int64_t>(kFileTimeOfUnixEpoch) + units.count());
    return true;
}

}  // namespace platform
