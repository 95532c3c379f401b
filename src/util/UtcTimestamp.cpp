/*
 * Reads and writes the single timestamp layout "YYYY-MM-DDThh:mm:ssZ". Parse first checks the text
 * character by character against kPattern, then reads each field with Number and refuses
 * impossible dates and clock values. Format splits a time into its day and the time within that
 * day and prints the same layout zero-padded.
 */
#include "util/UtcTimestamp.h"

#include <cstdio>

namespace {

// Each 'd' stands for one ASCII digit and every other character must match literally, so the
// accepted length is 20.
constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:ddZ";

bool MatchesPattern(std::string_view text)
{
    if (text.size() != kPattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool wantsDigit = kPattern[i] == 'd';
        const bool isDigit = text[i] >= '0' && text[i] <= '9';
        if (wantsDigit ? !isDigit : text[i] != kPattern[i]) {
            return false;
        }
    }
    return true;
}

// Callers only pass positions MatchesPattern has proved to be digits; at most four digits keep the
// value within int.
int Number(std::string_view text, std::size_t position, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = position; i < position + digits; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<std::chrono::sys_seconds> UtcTimestamp::Parse(std::string_view text)
{
    using namespace std::chrono;
    if (!MatchesPattern(text)) {
        return std::nullopt;
    }
    const year_month_day date{year(Number(text, 0, 4)), month(static_cast<unsigned>(Number(text, 5, 2))),
                              day(static_cast<unsigned>(Number(text, 8, 2)))};
    const int hour = Number(text, 11, 2);
    const int minute = Number(text, 14, 2);
    const int second = Number(text, 17, 2);
    // date.ok() refuses a month of 0 or 13 and days such as February 30; a second of 60 is
    // refused, so a leap second cannot be written.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

std::string UtcTimestamp::Format(std::chrono::sys_seconds time)
{
    using namespace std::chrono;
    // floor, not a cast, keeps the time of day non-negative for instants before 1970, so hh_mm_ss
    // gets a value in [0, 24h).
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}
