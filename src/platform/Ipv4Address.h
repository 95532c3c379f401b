#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An IPv4 address as its four octets, first octet first (the order of the dotted form and of
// the wire).
struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    // Accepts only the dotted-decimal form "a.b.c.d" with each part 0 to 255.
    static std::optional<Ipv4Address> Parse(std::string_view text);
    static Ipv4Address Loopback() { return {{127, 0, 0, 1}}; }

    std::string ToString() const;

    auto operator<=>(const Ipv4Address&) const = default;
};

struct Ipv4Endpoint {
    Ipv4Address address;
    std::uint16_t port = 0;

    auto operator<=>(const Ipv4Endpoint&) const = default;
};

}  // namespace platform
