/*
 * Compares HostInfo's answers with what the kernel publishes under /proc and /sys. These are the
 * host name, a local IPv4 address, and the MAC address of the first usable adapter. The address
 * must parse as a dotted quad, and must not be loopback when some other interface is up. The sysfs
 * readers here serve as the reference the platform code has to agree with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/HostInfo.h"
#include "platform/Ipv4Address.h"

namespace platform {
namespace {

// Gives an empty string when the file cannot be read, which the callers treat as "not up".
std::string ReadFirstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Compared with each adapter's sysfs type so that loopback devices are skipped.
constexpr int kLoopbackLinkType = 772;

// The kernel's own view of the adapters, in interface order, read through sysfs.
std::wstring FirstUpAdapterFromSysfs()
{
    std::vector<std::pair<int, std::wstring>> adapters;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        const auto& dir = entry.path();
        std::string address = ReadFirstLine(dir / "address");
        // Removing colons turns "aa:bb:cc:dd:ee:ff" into twelve hex digits, the form
        // FirstAdapterMacAddress must report.
        std::erase(address, ':');
        // An adapter is usable only if it is up, not loopback, has a full six-byte address, and
        // that address is not all zeros.
        const bool usable = ReadFirstLine(dir / "operstate") == "up" &&
                            std::stoi(ReadFirstLine(dir / "type")) != kLoopbackLinkType &&
                            address.size() == 12 && address != "000000000000";
        if (usable) {
            adapters.emplace_back(std::stoi(ReadFirstLine(dir / "ifindex")),
                                  std::wstring(address.begin(), address.end()));
        }
    }
    // Pairs sort by ifindex first, so front() is the usable adapter with the lowest index.
    std::sort(adapters.begin(), adapters.end());
    return adapters.empty() ? std::wstring() : adapters.front().second;
}

bool SomeNonLoopbackInterfaceIsUp()
{
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        // Here loopback is recognised only by the name "lo".
        if (entry.path().filename() != "lo" && ReadFirstLine(entry.path() / "operstate") == "up") {
            return true;
        }
    }
    return false;
}

TEST(HostInfoTest, HostNameIsTheKernelsName)
{
    EXPECT_EQ(GetHostName(), ReadFirstLine("/proc/sys/kernel/hostname"));
}

TEST(HostInfoTest, LocalAddressIsADottedQuadOfTheMachine)
{
    const std::string address = LocalIpv4Address();
    ASSERT_FALSE(address.empty());
    const auto parsed = Ipv4Address::Parse(address);
    ASSERT_TRUE(parsed.has_value()) << address;
    // Only when another interface is up must the address avoid 127.x.x.x. Otherwise a loopback
    // answer is accepted.
    if (SomeNonLoopbackInterfaceIsUp()) {
        EXPECT_NE(parsed->octets[0], 127) << address;
    }
}

TEST(HostInfoTest, FirstUpAdapterIsReportedAsTwelveHexDigits)
{
    const std::wstring mac = FirstAdapterMacAddress();
    EXPECT_EQ(mac, FirstUpAdapterFromSysfs());
    // An empty answer is allowed when no adapter qualifies.
    EXPECT_TRUE(mac.empty() || mac.size() == 12);
    // Lowercase only, matching sysfs text exactly as the equality above already requires.
    EXPECT_EQ(mac.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << mac;
}

}  // namespace
}  // namespace platform
