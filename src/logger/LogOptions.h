#pragma once

#include <cstdint>

// What a logger puts around each message.
struct LogOptions {
    static constexpr std::uint32_t kTimestamp = 2;
    static constexpr std::uint32_t kProcessId = 4;
    static constexpr std::uint32_t kThreadId = 8;

    std::uint32_t flags = 0xFFFFFFFFu;
    std::uint8_t appendNewline = 1;  // non-zero: every line ends with CR LF
};
