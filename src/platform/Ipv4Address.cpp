/*
 * Parses and prints IPv4 addresses in dotted-decimal form, octet by octet; Parse refuses anything
 * that is not exactly four decimal parts with nothing after them.
 */
#include "platform/Ipv4Address.h"

#include <charconv>

namespace platform {

std::optional<Ipv4Address> Ipv4Address::Parse(std::string_view text)
{
    Ipv4Address address;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t index = 0; index < address.octets.size(); ++index) {
        if (index > 0) {
            if (at == end || *at != '.') {
                return std::nullopt;
            }
            ++at;
        }
        // Each part must start with a digit, so signs and empty parts, as in "1..2.3", are refused
        // here.
        if (at == end || *at < '0' || *at > '9') {
            return std::nullopt;
        }
        unsigned value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        // Leading zeros pass, but a part longer than three digits does not: "010" gives 10, while
        // "0010" fails.
        if (error != std::errc() || value > 255 || next - at > 3) {
            return std::nullopt;
        }
        address.octets[index] = static_cast<std::uint8_t>(value);
        at = next;
    }
    if (at != end) {
        return std::nullopt;
    }
    return address;
}

std::string Ipv4Address::ToString() const
{
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) +
           '.' + std::to_string(octets[3]);
}

}  // namespace platform
