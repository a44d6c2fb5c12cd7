/*
 * Checks how router forwarding data is read, written and put into words. Dotted IPv4 text becomes
 * a 32-bit number that is then judged public or not, a RememberedMapping goes to text and back,
 * and a RouterStatus plus a port becomes a sentence. Results are compared with literal values, so
 * a change of wording or format has to be made here too.
 */
#include <gtest/gtest.h>

#include "net/RouterPortMapping.h"

namespace wisp {
namespace {

TEST(RouterPortMappingTest, AddressesFromTheRouterAreChecked) {
    struct Case {
        const char* text;
        std::optional<uint32_t> address;
        bool isPublic;
    } cases[] = {
        {"11.77.0.1", 0x0B4D0001, true},          {"203.0.114.9", 0xCB007209, true},
        {"255.255.255.255", std::nullopt, false}, {"192.168.77.1", 0xC0A84D01, false},
        {"10.0.0.1", 0x0A000001, false},          {"172.16.0.1", 0xAC100001, false},
        {"172.32.0.1", 0xAC200001, true},         {"100.64.1.1", 0x64400101, false}, // the provider's NAT
        {"192.0.2.5", 0xC0000205, false},         {"198.51.100.5", 0xC6336405, false},
        {"203.0.113.5", 0xCB007105, false},       {"127.0.0.1", 0x7F000001, false},
        {"169.254.3.3", 0xA9FE0303, false},       {"0.0.0.0", 0, false},
        {"224.0.0.1", 0xE0000001, false},         {"1.2.3", std::nullopt, false},
        {"1.2.3.4.5", std::nullopt, false},       {"01.2.3.4", std::nullopt, false},
        {"1.2.3.256", std::nullopt, false},       {"1.2.3.4 ", std::nullopt, false},
        {"1.2.3.4\n<b>", std::nullopt, false},    {"", std::nullopt, false},
        {"1..3.4", std::nullopt, false},          {"1.2.3.0004", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseDottedIpv4(c.text);
        // The broadcast address is well-formed, so it must parse, yet it is not public. Its row
        // holds no address and would fail the general comparison below. string_view compares the
        // characters, not the pointers.
        if (std::string_view(c.text) == "255.255.255.255") {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_FALSE(isPublicIpv4(*parsed));
            continue;
        }
        EXPECT_EQ(parsed, c.address);
        if (parsed) {
            EXPECT_EQ(isPublicIpv4(*parsed), c.isPublic);
        }
    }
}

TEST(RouterPortMappingTest, TheRememberedForwardingReadsBackAndNothingElseDoes) {
    RememberedMapping m{21300, 0xC0A84D02};
    EXPECT_EQ(rememberedMappingText(m), "wisp router forwarding\nport 21300\nclient 192.168.77.2\n");
    EXPECT_EQ(parseRememberedMapping(rememberedMappingText(m)), m);
    // Refused in turn: empty text, port 0, a port above 65535, an address of three octets, a wrong
    // first line, and a port that is no number with the client line absent.
    for (const char* bad : {"", "wisp router forwarding\nport 0\nclient 192.168.77.2\n",
                            "wisp router forwarding\nport 70000\nclient 192.168.77.2\n",
                            "wisp router forwarding\nport 21300\nclient 192.168.77\n",
                            "other\nport 21300\nclient 192.168.77.2\n", "wisp router forwarding\nport x\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseRememberedMapping(bad).has_value());
    }
}

TEST(RouterPortMappingTest, EachStateIsToldInWords) {
    using Stage = RouterStatus::Stage;
    RouterStatus s;
    s.stage = Stage::PRIVATE_OUTSIDE;
    s.externalAddress = "100.64.0.9";
    EXPECT_EQ(routerStatusText(s, 21300),
              "Your router's outside address 100.64.0.9 is private: your provider shares it (NAT), no "
              "forwarding can help. Let the other player host.");
    s = statusOf(Stage::PRIVATE_OUTSIDE);
    s.externalAddress = "0.0.0.0"; // what a router says that has none
    EXPECT_EQ(
        routerStatusText(s, 21300),
        "Your router has no public address of its own (your provider shares one, NAT): no forwarding can "
        "help. Let the other player host.");
    s = statusOf(Stage::NO_ROUTER);
    EXPECT_EQ(
        routerStatusText(s, 21300),
        "No router answered to UPnP. Forward UDP port 21300 to this machine in your router's settings.");
    s = statusOf(Stage::TAKEN);
    s.otherMachine = "192.168.77.9";
    EXPECT_EQ(routerStatusText(s, 4000),
              "Your router forwards UDP port 4000 to another machine (192.168.77.9). "
              "Choose another Network Port, or change it in the router.");
    s = statusOf(Stage::REFUSED);
    s.detail = "ConflictInMappingEntry 718";
    // Only the part with the port and the router's own error is pinned; the rest of the sentence
    // may change.
    EXPECT_NE(routerStatusText(s, 4000).find("refused to forward UDP port 4000 (ConflictInMappingEntry 718)"),
              std::string::npos);
}

} // namespace
} // namespace wisp
