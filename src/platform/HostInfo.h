#pragma once

#include <string>

namespace platform {

// The machine's host name (UTF-8), or empty.
std::string GetHostName();

// The machine's first IPv4 address in dotted form: the first address of an interface that is
// up and not loopback, else the first address the host name resolves to, else empty. (A
// Debian host name usually resolves to 127.0.1.1, which says nothing about the machine.)
std::string LocalIpv4Address();

// The hardware address of the first network adapter that is up and running and has a
// non-zero address, loopback skipped, as 12 lowercase hex digits; empty when there is none.
std::wstring FirstAdapterMacAddress();

// This program is built for the machine's own word size, so it never runs emulated.
inline bool IsWow64Process()
{
    return false;
}

}  // namespace platform
