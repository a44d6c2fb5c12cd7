/*
 * Checks everything that turns a player's network choice into a DOSBox start: parsing the address
 * and port, placing the ipxnet command on the command line, and switching IPX on in the
 * configuration text. The address ends up inside a quoted DOSBox command, so the parser accepts a
 * narrow form and throws std::invalid_argument for the rest. The command builder is tested with
 * bad tunnels as well, so it must refuse them even when nobody parsed the address beforehand.
 */
#include "dosbox/NetworkAddress.h"
#include "dosbox/DOSBoxConf.h"
#include "dosbox/DosBoxCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace wisp {
namespace {

struct AddressCase {
    const char* name;
    // A std::string and not a char pointer, so that one case can carry a NUL character in the
    // middle.
    std::string text;
    std::optional<NetworkEndpoint> expected; // nothing: refused
};

// GoogleTest finds this function by argument type and prints the case's short name in its
// messages, which keeps line breaks and NUL characters of the text out of the test output.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(JoinAddressTest, OnlyAValidAddressAndPortPass) {
    const AddressCase& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(parseJoinAddress(c.text, 21300), *c.expected);
        return;
    }
    try {
        NetworkEndpoint got = parseJoinAddress(c.text, 21300);
        // Reached only when the call did not throw. Showing what was accepted tells the maintainer
        // which part of the text slipped through.
        ADD_FAILURE() << "accepted as " << got.host << " port " << got.port;
    } catch (const std::invalid_argument& e) {
        std::string message = e.what();
        // The message explains what to enter and never carries a line break from the text.
        EXPECT_NE(message.find("ADDRESS:PORT"), std::string::npos) << message;
        // Some refused texts contain line breaks themselves, so a message that quoted them
        // unchanged would fail here.
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    }
}

// Three labels of 63 characters, three dots and a last label of 61 make 189 + 3 + 61 = 253. Adding
// one more character gives 254 while the last label has only 62, so the NameTooLong case breaks
// the total limit and not the label limit.
const std::string longestName = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd'); // 253 characters

// Blanks around the address are dropped, but a trailing line break or carriage return is refused.
// The NUL case passes its length of 9 explicitly; without it the string would end at the NUL and
// become the valid address 1.2.3.4. The last argument names each test after its case, so names
// must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinAddressTest,
    ::testing::Values(
        AddressCase{"Ipv4", "192.168.1.20", NetworkEndpoint{"192.168.1.20", 21300}},
        AddressCase{"Ipv4WithPort", "192.168.1.20:4000", NetworkEndpoint{"192.168.1.20", 4000}},
        AddressCase{"Loopback", "127.0.0.1", NetworkEndpoint{"127.0.0.1", 21300}},
        AddressCase{"HostName", "omf-box.example.org", NetworkEndpoint{"omf-box.example.org", 21300}},
        AddressCase{"HostNameWithPort", "Omf-Box:65535", NetworkEndpoint{"Omf-Box", 65535}},
        AddressCase{"BlanksAround", "  10.0.0.2:1  ", NetworkEndpoint{"10.0.0.2", 1}},
        AddressCase{"LongestName", longestName, NetworkEndpoint{longestName, 21300}},
        AddressCase{"DigitLabelName", "1and1.example", NetworkEndpoint{"1and1.example", 21300}},
        AddressCase{"Empty", "", std::nullopt}, AddressCase{"OnlyBlanks", "   ", std::nullopt},
        AddressCase{"DosCommandAfterAmpersand", "1.2.3.4 & del", std::nullopt},
        AddressCase{"DosCommandAfterBlank", "1.2.3.4 21300 & format c:", std::nullopt},
        AddressCase{"Redirection", "1.2.3.4>NUL", std::nullopt},
        AddressCase{"Pipe", "host|more", std::nullopt},
        AddressCase{"QuotationMarks", "\"1.2.3.4\"", std::nullopt},
        AddressCase{"QuoteClosingTheArgument", "1.2.3.4\" -c \"del *.*", std::nullopt},
        AddressCase{"SingleQuote", "'host'", std::nullopt},
        AddressCase{"InnerBlank", "my host", std::nullopt},
        AddressCase{"LineBreak", "1.2.3.4\ndel *.*", std::nullopt},
        AddressCase{"TrailingLineBreak", "1.2.3.4\n", std::nullopt},
        AddressCase{"CarriageReturn", "1.2.3.4\r", std::nullopt},
        AddressCase{"Tab", "1.2.\t3.4", std::nullopt}, AddressCase{"Percent", "%PATH%", std::nullopt},
        AddressCase{"Semicolon", "1.2.3.4;exit", std::nullopt},
        AddressCase{"Backslash", "host\\share", std::nullopt},
        AddressCase{"NonAscii", "h\xc3\xb6st", std::nullopt},
        AddressCase{"NulCharacter", std::string("1.2.3.4\0x", 9), std::nullopt},
        AddressCase{"OctetAbove255", "256.1.1.1", std::nullopt},
        AddressCase{"ThreeNumbers", "1.2.3", std::nullopt},
        AddressCase{"FiveNumbers", "1.2.3.4.5", std::nullopt},
        AddressCase{"LeadingZero", "010.0.0.1", std::nullopt},
        AddressCase{"EmptyOctet", "1..2.3", std::nullopt}, AddressCase{"Ipv6", "::1", std::nullopt},
        AddressCase{"Ipv6InBrackets", "[::1]:21300", std::nullopt},
        AddressCase{"PortZero", "1.2.3.4:0", std::nullopt},
        AddressCase{"PortTooLarge", "1.2.3.4:65536", std::nullopt},
        AddressCase{"PortNegative", "1.2.3.4:-5", std::nullopt},
        AddressCase{"PortWithSign", "1.2.3.4:+5", std::nullopt},
        AddressCase{"PortLetters", "1.2.3.4:abc", std::nullopt},
        AddressCase{"PortEmpty", "1.2.3.4:", std::nullopt},
        AddressCase{"PortWithCommand", "1.2.3.4:21300 & del", std::nullopt},
        AddressCase{"OnlyPort", ":21300", std::nullopt}, AddressCase{"TwoPorts", "host:1:2", std::nullopt},
        AddressCase{"NameTooLong", longestName + "e", std::nullopt},
        AddressCase{"LabelTooLong", std::string(64, 'a') + ".org", std::nullopt},
        AddressCase{"LabelStartsWithHyphen", "-host.org", std::nullopt},
        AddressCase{"LabelEndsWithHyphen", "host-.org", std::nullopt},
        AddressCase{"EmptyLabel", "host..org", std::nullopt},
        AddressCase{"TrailingDot", "host.org.", std::nullopt},
        AddressCase{"Underscore", "my_host", std::nullopt}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// Stricter than the address field about blanks: " 80" and "80 " are both refused. Leading zeros
// are accepted and read as decimal, so "00080" is 80, while "0x50" is not a number here.
TEST(NetworkPortTest, OnlyNumbersFrom1To65535) {
    struct Case {
        std::string text;
        // Empty means that parsing must throw.
        std::optional<uint16_t> port;
    } cases[] = {{"1", 1},
                 {"213", 213},
                 {"21300", 21300},
                 {"65535", 65535},
                 {"00080", 80},
                 {"0", std::nullopt},
                 {"65536", std::nullopt},
                 {"", std::nullopt},
                 {"-1", std::nullopt},
                 {" 80", std::nullopt},
                 {"80 ", std::nullopt},
                 {"8o", std::nullopt},
                 {"100000", std::nullopt},
                 {"80 & del", std::nullopt},
                 {"0x50", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.port) {
            EXPECT_EQ(parseNetworkPort(c.text), *c.port);
        } else {
            EXPECT_THROW(parseNetworkPort(c.text), std::invalid_argument);
        }
    }
}

// Everything but the tunnel is fixed, so differences between the expected command lines come from
// the tunnel alone.
DosBoxLaunch networkLaunch(IpxTunnel tunnel) {
    DosBoxLaunch l;
    l.dosboxPath = R"(C:\DOSBox\DOSBox.exe)";
    l.omfPath = R"(C:\Games\OMF)";
    l.omfConfPath = R"(C:\Wisp\omf.conf)";
    l.mode = "advanced";
    l.ipx = std::move(tunnel);
    return l;
}

// DOSBox runs its -c commands from left to right, so ipxnet has to stand before the mount and the
// game's start; after them it would run only once the game had ended. A host gives just the port,
// a joiner the address and the port. The quotes around the mounted folder are escaped because the
// whole mount command is itself one quoted argument.
TEST(IpxCommandTest, TheTunnelIsSetUpBeforeTheGameStartsAsTheNormalStart) {
    struct Case {
        const char* name;
        IpxTunnel tunnel;
        std::string line;
    } cases[] = {
        {"host", IpxTunnel{true, "", 21300},
         R"(DOSBox.exe -noconsole -noautoexec -conf "C:\Wisp\omf.conf" -c "ipxnet startserver 21300" -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced" -c "exit")"},
        {"join", IpxTunnel{false, "192.168.1.20", 4000},
         R"(DOSBox.exe -noconsole -noautoexec -conf "C:\Wisp\omf.conf" -c "ipxnet connect 192.168.1.20 4000" -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced" -c "exit")"},
        {"join by name", IpxTunnel{false, "omf.example.org", 21300},
         R"(DOSBox.exe -noconsole -noautoexec -conf "C:\Wisp\omf.conf" -c "ipxnet connect omf.example.org 21300" -c "mount c \"C:\Games\OMF\"" -c "c:" -c "file0001 advanced" -c "exit")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosBoxCommand command = buildDosBoxCommand(networkLaunch(c.tunnel));
        EXPECT_EQ(command.commandLine, c.line);
    }
}

// A joiner needs a valid host, and both sides need a port other than 0. The text with quotation
// marks would otherwise close its argument and add a -c command of its own. An empty host is wrong
// only for a joiner; the hosting case here fails because of its port.
TEST(IpxCommandTest, AnInvalidTunnelStartsNothing) {
    for (const IpxTunnel& tunnel : {IpxTunnel{false, "1.2.3.4 & del", 21300}, IpxTunnel{false, "", 21300},
                                    IpxTunnel{false, "1.2.3.4\" -c \"exit", 21300},
                                    IpxTunnel{false, "1.2.3.4", 0}, IpxTunnel{true, "", 0}}) {
        SCOPED_TRACE(tunnel.host);
        EXPECT_THROW(buildDosBoxCommand(networkLaunch(tunnel)), std::invalid_argument);
    }
}

TEST(IpxConfTest, OnlyNetworkGamesTurnIpxOn) {
    const std::string plain = buildDosboxConfText("/w/omfMap.map", true);
    EXPECT_EQ(plain.find("[ipx]"), std::string::npos);
    // Leaving out the third argument must equal passing false, so that ordinary games keep the
    // same text.
    EXPECT_EQ(buildDosboxConfText("/w/omfMap.map", true, false), plain);
    // The section is compared as an exact suffix: turning IPX on may add these two lines at the
    // end but must not alter anything before them.
    EXPECT_EQ(buildDosboxConfText("/w/omfMap.map", true, true), plain + "[ipx]\nipx=true\n");
    EXPECT_EQ(buildDosboxConfText("/w/omfMap.map", false, true),
              buildDosboxConfText("/w/omfMap.map", false) + "[ipx]\nipx=true\n");
}

} // namespace
} // namespace wisp
