/*
 * Reads a display scale from VNMINI_SCALE or from a DPI text, accepting it only between 0.5 and 4
 * inclusive.
 */
#include "platform/DisplayScale.h"

#include <cstdlib>
#include <string>

#include "platform/Environment.h"

namespace platform {

namespace {

constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4.0;

std::optional<double> ParseNumber(std::string_view text)
{
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The whole text must be the number: "2x" and "" are rejected, though strtod still skips
    // leading white space.
    if (copy.empty() || end == copy.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

std::optional<double> InRange(std::optional<double> scale)
{
    if (!scale || *scale < kMinScale || *scale > kMaxScale) {
        return std::nullopt;
    }
    return scale;
}

}  // namespace

std::optional<double> ScaleFromEnvironment()
{
    const auto text = GetEnvironmentVariable("VNMINI_SCALE");
    return text ? InRange(ParseNumber(*text)) : std::nullopt;
}

std::optional<double> ScaleFromDpi(std::string_view dpiText)
{
    const auto dpi = ParseNumber(dpiText);
    // 96 dpi is scale 1, so 144 gives 1.5 and 480 gives 5, which is out of range.
    return dpi ? InRange(*dpi / 96.0) : std::nullopt;
}

}  // namespace platform
