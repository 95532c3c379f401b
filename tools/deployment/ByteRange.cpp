/*
 * Turns one Range header value into a ByteRange for a resource of a given size. ParseNumber checks
 * each bound, and Whole builds the fallback that ignores the header.
 */
#include "deployment/ByteRange.h"

#include <charconv>
#include <optional>

namespace deployment {
namespace {

// Accepts only a string made entirely of decimal digits that fits in 64 bits; a sign, a space, a
// trailing byte or an overflow gives nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || next != end) {
        return std::nullopt;
    }
    return value;
}

ByteRange Whole(std::uint64_t size)
{
    // An empty resource still yields first = last = 0.
    return {ByteRange::Kind::Whole, 0, size == 0 ? 0 : size - 1};
}

}  // namespace

ByteRange ByteRange::Resolve(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit)) {
        return Whole(size);
    }
    const auto rangeSet = header.substr(kUnit.size());
    const auto dash = rangeSet.find('-');
    if (dash == std::string_view::npos || rangeSet.find(',') != std::string_view::npos) {
        return Whole(size);
    }
    const auto firstText = rangeSet.substr(0, dash);
    const auto lastText = rangeSet.substr(dash + 1);

    // Suffix form "-n" asks for the last n bytes: with size 1000, "-200" gives 800-999 and "-5000"
    // gives 0-999.
    if (firstText.empty()) {
        const auto suffix = ParseNumber(lastText);
        if (!suffix) {
            return Whole(size);
        }
        if (*suffix == 0 || size == 0) {
            return {Kind::Unsatisfiable};
        }
        const auto length = *suffix < size ? *suffix : size;
        return {Kind::Partial, size - length, size - 1};
    }

    const auto first = ParseNumber(firstText);
    // An open end "a-" is read as the largest value, so the clamp below ends it at size - 1.
    const auto last = lastText.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : ParseNumber(lastText);
    if (!first || !last || *last < *first) {
        return Whole(size);
    }
    // With size 1000, "1000-1200" cannot be satisfied, "500-5000" gives 500-999, and "5-2" was
    // already ignored above.
    if (*first >= size) {
        return {Kind::Unsatisfiable};
    }
    return {Kind::Partial, *first, *last < size ? *last : size - 1};
}

}  // namespace deployment
