/*
 * Checks that Ipv4Address::Parse accepts four dot-separated decimal octets from 0 to 255. It must
 * reject blanks, missing or extra parts, signs, letters, empty parts and a four-digit octet.
 */
#include <gtest/gtest.h>

#include "platform/Ipv4Address.h"

namespace platform {
namespace {

TEST(Ipv4AddressTest, ParsesOnlyDottedQuads)
{
    EXPECT_EQ(Ipv4Address::Parse("127.0.0.1"), Ipv4Address::Loopback());
    EXPECT_EQ(Ipv4Address::Parse("8.8.4.4")->octets, (std::array<std::uint8_t, 4>{8, 8, 4, 4}));
    EXPECT_EQ(Ipv4Address::Parse("255.255.255.255")->ToString(), "255.255.255.255");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.", "1.2.3.256", "1..2.3", "a.b.c.d", " 1.2.3.4", "1.2.3.4 ",
                            "1.2.3.-4", "0001.2.3.4", "1.2.3.4.5"}) {
        EXPECT_FALSE(Ipv4Address::Parse(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace platform
