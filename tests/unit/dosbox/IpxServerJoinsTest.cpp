#include "dosbox/IpxServerJoins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wisp {
namespace {

using Addresses = std::vector<std::string>;

// DOSBox 0.74's output on this machine while hosting: its start, "ipxnet startserver"
// registering its own client, then a joiner.
const std::string hostStart = "CONFIG:Loading primary settings from config file omf.conf\n"
                              "MIXER:Got different values from SDL: freq 44100, blocksize 512\n"
                              "IPXSERVER: Connect from 127.0.0.1\n";

TEST(IpxServerJoinsTest, ARegistrationLineNamesItsAddressOnlyWhenWellFormed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"IPXSERVER: Connect from 192.168.1.20", "192.168.1.20"},
        {"IPXSERVER: Connect from 10.0.0.2\r", "10.0.0.2"},
        // DOSBox Staging puts its log's time in front.
        {"2026-12-16 10:00:01.123 | IPXSERVER: Connect from 11.77.0.2", "11.77.0.2"},
        {"IPXSERVER: Reconnect from 10.0.0.2", ""},
        {"IPXSERVER: Connect from 256.1.1.1", ""},
        {"IPXSERVER: Connect from 1.2.3", ""},
        {"IPXSERVER: Connect from 1.2.3.4.5", ""},
        {"IPXSERVER: Connect from 1.2.3.4 and more", ""},
        {"IPXSERVER: Connect from 0001.2.3.4", ""},
        {"IPXSERVER: Connect from 1..3.4", ""},
        {"IPXSERVER: Connect from ", ""},
        {"IPXSERVER: Connect from <script>", ""},
        {"IPX: Connected to server.  IPX address is 7f:00:00:01:9c:d2", ""},
    };
    for (const auto& [line, address] : cases) {
        EXPECT_EQ(IpxServerJoins::connectAddress(line), address) << line;
    }
}

TEST(IpxServerJoinsTest, TheHostsOwnRegistrationIsLeftOutAndEachJoinerCountsOnce) {
    IpxServerJoins joins;
    EXPECT_EQ(joins.read(hostStart), Addresses{});
    // The same tail read again, then growing: the joining program's check and its DOSBox
    // come from one machine.
    EXPECT_EQ(joins.read(hostStart), Addresses{});
    std::string output = hostStart + "IPXSERVER: Connect from 11.77.0.2\nIPXSERVER: Connect from 11.77.0.2\n";
    EXPECT_EQ(joins.read(output), Addresses{"11.77.0.2"});
    EXPECT_EQ(joins.read(output), Addresses{});
    // A line still being written is read once it ends.
    output += "IPXSERVER: Connect from 11.77.0.3";
    EXPECT_EQ(joins.read(output), Addresses{});
    output += "\n";
    EXPECT_EQ(joins.read(output), (Addresses{"11.77.0.3"}));
    EXPECT_EQ(joins.joined(), (Addresses{"11.77.0.2", "11.77.0.3"}));
}

TEST(IpxServerJoinsTest, RegistrationsThatLeftTheTailAreNotReadTwice) {
    IpxServerJoins joins;
    joins.read(hostStart + "IPXSERVER: Connect from 10.0.0.2\n");
    // The start has scrolled out; the tail begins in the middle of a line.
    EXPECT_EQ(joins.read("ect from 127.0.0.1\nIPXSERVER: Connect from 10.0.0.2\n"
                         "IPXSERVER: Connect from 10.0.0.9\n"),
              Addresses{"10.0.0.9"});
    EXPECT_EQ(joins.joined(), (Addresses{"10.0.0.2", "10.0.0.9"}));
}

TEST(IpxServerJoinsTest, NothingButTheHostsOwnMeansNobodyJoined) {
    IpxServerJoins joins;
    EXPECT_TRUE(joins.read("").empty());
    EXPECT_TRUE(
        joins.read("IPXSERVER: Connect from 127.0.0.1\nIPXSERVER: Reconnect from 127.0.0.1\n").empty());
    EXPECT_TRUE(joins.joined().empty());
}

} // namespace
} // namespace wisp
