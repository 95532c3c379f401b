#pragma once

#include <asio/ip/address_v4.hpp>

#include <string>

namespace deployment {

// Everything the deployment binds lies in 127.0.0.0/8; anything else is refused loudly.
asio::ip::address_v4 RequireLoopback(const std::string& text);

// The address `steps` further on, still inside 127.0.0.0/8 (mirrors sit on 127.0.0.2, ...).
asio::ip::address_v4 LoopbackAfter(const asio::ip::address_v4& base, unsigned steps);

}  // namespace deployment
