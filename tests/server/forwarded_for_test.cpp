// Whose address a connection counts by: a front's forwarded one only from a
// loopback peer of a server told it is behind one, and only when it is an
// address; a player's own header counts for nothing.
#include <gtest/gtest.h>

#include "server/forwarded_for.h"

TEST(ForwardedFor, OnlyAFrontOnThisMachineNamesThePlayer) {
    struct Case {
        const char* peer;
        const char* header;
        bool behindProxy;
        const char* key;
    };
    const Case cases[] = {
        {"127.0.0.1", "203.0.113.5", true, "203.0.113.5"},
        {"127.0.0.1", "2001:db8:1:2:3:4:5:6", true, "2001:db8:1:2::/64"},
        {"127.0.0.1", "2001:DB8:1:2::9", true, "2001:db8:1:2::/64"},
        {"127.0.0.1", "::ffff:203.0.113.5", true, "203.0.113.5"},
        {"::1", "203.0.113.5", true, "203.0.113.5"},
        {"::ffff:127.0.0.1", "203.0.113.5", true, "203.0.113.5"},
        {"127.0.0.2", "203.0.113.5", true, "203.0.113.5"},
        // Several: the last, the one the front nearest the server wrote.
        {"127.0.0.1", "198.51.100.1, 203.0.113.5", true, "203.0.113.5"},
        {"127.0.0.1", "198.51.100.1,203.0.113.5 ", true, "203.0.113.5"},
        {"127.0.0.1", "\t203.0.113.5\t", true, "203.0.113.5"},
        // Malformed: the peer's own.
        {"127.0.0.1", "", true, "loopback"},
        {"127.0.0.1", " ", true, "loopback"},
        {"127.0.0.1", "garbage", true, "loopback"},
        {"127.0.0.1", "203.0.113.5, garbage", true, "loopback"},
        {"127.0.0.1", "203.0.113.5,", true, "loopback"},
        {"127.0.0.1", "203.0.113.5:4000", true, "loopback"},
        {"127.0.0.1", "[2001:db8::1]", true, "loopback"},
        {"127.0.0.1", "203.0.113", true, "loopback"},
        {"127.0.0.1", "203.0.113.256", true, "loopback"},
        {"127.0.0.1", "unknown", true, "loopback"},
        // Not behind a front, or not from it: the header is the player's own.
        {"127.0.0.1", "203.0.113.5", false, "loopback"},
        {"198.51.100.7", "203.0.113.5", true, "198.51.100.7"},
        {"198.51.100.7", "203.0.113.5", false, "198.51.100.7"},
        {"2001:db8::9", "203.0.113.5", true, "2001:db8::/64"},
        {"::ffff:198.51.100.7", "203.0.113.5", true, "198.51.100.7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(playerAddressKey(c.peer, c.header, c.behindProxy), c.key)
            << c.peer << " with \"" << c.header << "\"" << (c.behindProxy ? " behind a front" : "");
    }
}

TEST(ForwardedFor, TheLastAddressInItsUsualForm) {
    struct Case {
        const char* header;
        const char* address;  // nullptr: none
    };
    const Case cases[] = {
        {"203.0.113.5", "203.0.113.5"},
        {"2001:DB8:0:0::1", "2001:db8::1"},
        {"192.0.2.1, 2001:db8::1", "2001:db8::1"},
        {"2001:db8::1, 192.0.2.1", "192.0.2.1"},
        {"", nullptr},
        {",", nullptr},
        {"example.com", nullptr},
        {"203.0.113.5 203.0.113.6", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = lastForwardedAddress(c.header);
        if (c.address) {
            ASSERT_TRUE(got.has_value()) << c.header;
            EXPECT_EQ(*got, c.address) << c.header;
        } else {
            EXPECT_FALSE(got.has_value()) << c.header << " gave " << got.value_or("");
        }
    }
}
