/*
 * Reports this machine's host name, one IPv4 address and one MAC address, using gethostname,
 * getifaddrs and getaddrinfo. LocalIpv4Address takes the first IPv4 interface that is up and not
 * loopback, in getifaddrs order, and only without one resolves the host name.
 * FirstAdapterMacAddress takes the first link-layer entry that is up, running, not loopback and
 * has a nonzero address. Each returns an empty string when nothing qualifies or a call fails.
 */
#include "platform/HostInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

std::string FormatAddress(const sockaddr* address)
{
    std::array<char, INET_ADDRSTRLEN> text{};
    // Both callers pass only AF_INET addresses, so reading the address as sockaddr_in holds.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    if (::inet_ntop(AF_INET, &ipv4->sin_addr, text.data(), text.size()) == nullptr) {
        return {};
    }
    return text.data();
}

std::string FirstInterfaceAddress()
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        return {};
    }
    std::string found;
    // The loop ends at the first usable entry, so later interfaces are never considered.
    for (const ifaddrs* entry = interfaces; entry != nullptr && found.empty(); entry = entry->ifa_next) {
        const bool usable = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET &&
                            (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
        if (usable) {
            found = FormatAddress(entry->ifa_addr);
        }
    }
    ::freeifaddrs(interfaces);
    return found;
}

std::string FirstResolvedAddress(const std::string& hostName)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    if (hostName.empty() || ::getaddrinfo(hostName.c_str(), nullptr, &hints, &results) != 0) {
        return {};
    }
    // Only the first result is used, and it is not filtered for loopback as the interface scan is.
    std::string found = results != nullptr ? FormatAddress(results->ai_addr) : std::string();
    ::freeaddrinfo(results);
    return found;
}

constexpr int kMacLength = 6;

bool IsCandidate(const ifaddrs& entry)
{
    if (entry.ifa_addr == nullptr || entry.ifa_addr->sa_family != AF_PACKET) {
        return false;
    }
    const unsigned wanted = IFF_UP | IFF_RUNNING;
    if ((entry.ifa_flags & wanted) != wanted || (entry.ifa_flags & IFF_LOOPBACK) != 0) {
        return false;
    }
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
    // An address shorter than 6 bytes or all zero is skipped.
    return link->sll_halen >= kMacLength &&
           std::any_of(link->sll_addr, link->sll_addr + kMacLength, [](unsigned char b) { return b != 0; });
}

std::wstring FormatMac(const unsigned char* bytes)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (int i = 0; i < kMacLength; ++i) {
        // High nibble first, then low: byte 0x0A gives "0a", so six bytes give 12 lowercase hex
        // digits with no separators.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string GetHostName()
{
    std::array<char, 256> name{};
    // Passing one byte less keeps the last, zero-initialized byte as a terminator even when the
    // name is cut short.
    if (::gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string LocalIpv4Address()
{
    std::string address = FirstInterfaceAddress();
    if (address.empty()) {
        address = FirstResolvedAddress(GetHostName());
    }
    return address;
}

std::wstring FirstAdapterMacAddress()
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        return {};
    }
    std::wstring mac;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (IsCandidate(*entry)) {
            mac = FormatMac(reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr)->sll_addr);
            break;
        }
    }
    ::freeifaddrs(interfaces);
    return mac;
}

}  // namespace platform
