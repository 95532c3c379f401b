#pragma once

#include <cstdint>

// The highest publication serial of a verified configuration answer that this installer has
// accepted, kept in its registry store (current user, "Software\vnmini", value
// "ConfigSerial"), so that an older answer, validly signed but pointing at an older package,
// is refused when someone replays it, in this run and in every later one. Main thread only.
class PublishedSerial {
public:
    // 0 when none was recorded (or the stored value is unreadable).
    static std::uint64_t Highest();
    // Keeps `serial` when it is higher than the recorded one.
    static void Record(std::uint64_t serial);
};
