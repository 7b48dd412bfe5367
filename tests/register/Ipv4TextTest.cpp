/*
 * Checks reg::FirstIpv4 against a table of texts and expected addresses, where an empty address
 * means that none is found.
 */
#include <gtest/gtest.h>

#include "register/Ipv4Text.h"

TEST(Ipv4Text, TheFirstWellFormedAddressWithoutItsPort) {
    const struct {
        Text text;
        Text address;
    } cases[] = {
        {" 3 10.0.0.7:26001", "10.0.0.7"},
        {"10.0.0.7", "10.0.0.7"},
        {"1: 192.168.1.20", "192.168.1.20"},
        {"0.0.0.0 255.255.255.255", "0.0.0.0"},
        {"256.1.1.1 then 1.2.3.4", "1.2.3.4"},
        {"1.2.3 and 1.2.3.4.5", ""},
        {"01234.1.1.1", ""},
        {"1..2.3", ""},
        {"", ""},
        {"no address", ""},
        {"v1.2.3.4.", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reg::FirstIpv4(c.text), c.address) << c.text;
    }
}
