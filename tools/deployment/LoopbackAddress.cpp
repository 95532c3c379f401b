#include "deployment/LoopbackAddress.h"

#include <stdexcept>

namespace deployment {

asio::ip::address_v4 RequireLoopback(const std::string& text)
{
    std::error_code error;
    const auto address = asio::ip::make_address_v4(text, error);
    if (error) {
        throw std::runtime_error("not an IPv4 address: \"" + text + "\"");
    }
    if (!address.is_loopback()) {
        throw std::runtime_error("refusing to bind " + text + ": only 127.0.0.0/8 is allowed");
    }
    return address;
}

asio::ip::address_v4 LoopbackAfter(const asio::ip::address_v4& base, unsigned steps)
{
    const auto next = asio::ip::address_v4(base.to_uint() + steps);
    if (!next.is_loopback() || next.to_bytes()[3] == 255) {
        throw std::runtime_error("no loopback address " + std::to_string(steps) + " after " + base.to_string());
    }
    return next;
}

}  // namespace deployment
