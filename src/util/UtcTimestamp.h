#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The one form of time the signed configuration carries: UTC in ISO 8601 to the second,
// "2026-12-20T14:00:00Z", nothing more and nothing less (no offset, no fraction, no lower-case
// letters), so that every reader reads the same instant. Stateless; any thread.
class UtcTimestamp {
public:
    static std::optional<std::chrono::sys_seconds> Parse(std::string_view text);
    static std::string Format(std::chrono::sys_seconds time);
};
