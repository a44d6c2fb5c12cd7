/*
 * Checks how a client registers with a DOSBox IPX tunnel server: the 30-byte packets, the rules
 * for accepting an answer, and the probe that uses both over UDP. The packet tests work on byte
 * arrays alone. The probe tests use real loopback sockets, with a server thread that answers late
 * or a port that stays silent, and hold the measured time to bounds. The last test fixes the text
 * shown for each outcome.
 */
#include <gtest/gtest.h>

#include "net/IpxProbe.h"
#include "net/IpxTunnelPackets.h"
#include "platform/Network.h"

#include <chrono>
#include <thread>
#include <vector>

namespace wisp {
namespace {

using Bytes = std::vector<uint8_t>;

// The server's answer as DOSBox 0.74 builds it (ackClient in its ipxserver.cpp): the client's
// address in the destination node, the server's in the source node, both sockets 2.
Bytes ackFor(Ipv4Endpoint client, Ipv4Endpoint server = {0x7F000001, 21300}) {
    // An IPX header without payload is 30 bytes. Its numbers are big-endian, so small values such
    // as the length 30 or socket 2 need only their low byte set: byte 3 for the length, 17 and 29
    // for the sockets.
    Bytes b(30, 0);
    b[0] = b[1] = 0xFF;
    b[3] = 30;
    auto node = [&](size_t at, Ipv4Endpoint e) {
        b[at] = static_cast<uint8_t>(e.address >> 24);
        b[at + 1] = static_cast<uint8_t>(e.address >> 16);
        b[at + 2] = static_cast<uint8_t>(e.address >> 8);
        b[at + 3] = static_cast<uint8_t>(e.address);
        b[at + 4] = static_cast<uint8_t>(e.port >> 8);
        b[at + 5] = static_cast<uint8_t>(e.port);
    };
    node(10, client);
    b[17] = 2;
    b[21] = 1; // the server's network number
    node(22, server);
    b[29] = 2;
    return b;
}

TEST(IpxTunnelPacketsTest, TheRegistrationIsDosBoxsOwn) {
    Bytes expected(30, 0);
    expected[0] = expected[1] = 0xFF; // unused checksum
    expected[3] = 30;                 // length
    expected[17] = 2;                 // destination socket: echo
    expected[29] = 2;                 // source socket
    auto packet = ipxRegistrationPacket();
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), expected);
    // A registration is not mistaken for an answer (the server's own client sends one).
    EXPECT_FALSE(parseIpxRegistrationAck(packet).has_value());
}

TEST(IpxTunnelPacketsTest, OnlyTheServersAcknowledgementIsAccepted) {
    const Ipv4Endpoint server{0x0B4D0001, 21300}; // 11.77.0.1
    const Ipv4Endpoint me{0xC0A84D02, 40001};     // 192.168.77.2
    Bytes good = ackFor(me, server);
    // Works on a copy with one byte altered, so a case wrongly accepted points to a single check.
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes longer = good;
    longer.push_back(0);
    Bytes relayed = good; // another player's IPX packet to a game socket
    relayed[17] = 0x45;
    relayed[16] = 0x86;
    struct Case {
        const char* name;
        Bytes packet;
        Ipv4Endpoint from;
        bool accepted;
    } cases[] = {
        {"good", good, server, true},
        {"short", Bytes(good.begin(), good.begin() + 29), server, false},
        {"empty", {}, server, false},
        {"too long", longer, server, false},
        {"wrong destination socket", changed(17, 3), server, false},
        {"wrong source socket", changed(29, 0), server, false},
        {"a game's packet", relayed, server, false},
        {"wrong length field", changed(3, 31), server, false},
        {"null node: a registration", ackFor({0, 0}, server), server, false},
        {"from another address", good, {0x0B4D0002, 21300}, false},
        {"from another port", good, {server.address, 21301}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto seen = acceptIpxRegistrationAck(server, c.from, c.packet);
        ASSERT_EQ(seen.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*seen, me);
        }
    }
}

// A stand-in for DOSBox's tunnel server on the loopback address: answers each registration
// after `delay`, first sending a look-alike answer from another port.
class StandinServer {
public:
    explicit StandinServer(std::chrono::milliseconds delay) {
        std::string error;
        socket_ = UdpSocket::open(error);
        other_ = UdpSocket::open(error);
        EXPECT_TRUE(socket_ && other_) << error;
        // Started last, since the thread uses both sockets through `this`.
        thread_ = std::thread([this, delay] {
            while (!stop_) {
                // The wait is limited so that the loop gets back to stop_; otherwise the
                // destructor's join could wait forever for a packet.
                auto got = socket_->receive(50);
                if (!got) {
                    continue;
                }
                registrations_.push_back(got->bytes);
                Bytes ack = ackFor({got->fromAddress, got->fromPort});
                // The bytes are right but the port is wrong. A probe that took this answer would
                // measure almost no delay and miss the test's lower bound of 120 ms.
                other_->sendTo(got->fromAddress, got->fromPort, ack);
                std::this_thread::sleep_for(delay);
                socket_->sendTo(got->fromAddress, got->fromPort, ack);
            }
        });
    }
    // The flag has to be set before the join, or the loop would not end. The join has to come
    // before the members go, because the thread uses the sockets and destroying a joinable
    // std::thread terminates the program.
    ~StandinServer() {
        stop_ = true;
        thread_.join();
    }
    uint16_t port() const { return socket_->localPort(); }
    std::vector<Bytes> registrations_;

private:
    std::unique_ptr<UdpSocket> socket_, other_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(IpxProbeTest, AnAnsweringServerGivesItsRoundTrip) {
    std::vector<Bytes> seen;
    IpxProbeResult result;
    {
        StandinServer server(std::chrono::milliseconds(120));
        result = probeIpxServer("127.0.0.1", server.port());
        EXPECT_EQ(result.server, (Ipv4Endpoint{0x7F000001, server.port()}));
        // Copied while the server still exists; the inner scope then ends its thread before the
        // remaining checks.
        seen = server.registrations_;
    }
    ASSERT_EQ(result.outcome, IpxProbeResult::Outcome::ANSWERED);
    EXPECT_GE(result.roundTripMillis, 120);
    EXPECT_LT(result.roundTripMillis, 750);
    EXPECT_EQ(result.seenAs.address, 0x7F000001u);
    // One registration, one slot of the server's.
    ASSERT_EQ(seen.size(), 1u);
    auto reg = ipxRegistrationPacket();
    EXPECT_EQ(seen[0], Bytes(reg.begin(), reg.end()));
}

TEST(IpxProbeTest, ASilentPortIsToldWithinTheTime) {
    // Held so that nothing else answers there; an unbound port would answer "unreachable".
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "closed");
        UdpBinding::Outcome binding = UdpBinding::bind(39231);
        ASSERT_TRUE(binding.binding);
        // Resetting the binding frees the port, so the second round probes one that nobody holds.
        if (!held) {
            binding.binding.reset();
        }
        auto start = std::chrono::steady_clock::now();
        // 4 times 200 is 800, and the bounds below, in milliseconds, sit around that. They apply
        // to the closed port too, so a refusal must not end the probe early.
        IpxProbeResult result = probeIpxServer("127.0.0.1", 39231, {4, 200});
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(result.outcome, IpxProbeResult::Outcome::NO_ANSWER);
        EXPECT_GE(took, std::chrono::milliseconds(790));
        EXPECT_LT(took, std::chrono::milliseconds(1500));
    }
}

TEST(IpxProbeTest, TheProblemSaysWhatToDo) {
    // No outcome is set, so this also shows that a default result is worded as no answer.
    IpxProbeResult none;
    std::string text = joinCheckProblem(none, "omf.example.net", 21300);
    EXPECT_EQ(text,
              "Nothing answered at omf.example.net:21300. The host must start the network game first. Over "
              "the internet the host's router must forward UDP port 21300 to the host's machine (or "
              "allow UPnP, which Wisp then uses).");
    IpxProbeResult unresolved;
    unresolved.outcome = IpxProbeResult::Outcome::UNRESOLVED;
    // The system's own message is quoted in parentheses in the text.
    unresolved.systemMessage = "Name or service not known";
    EXPECT_EQ(joinCheckProblem(unresolved, "omf.example.net", 21300),
              "The address omf.example.net cannot be found (Name or service not known). Check how it is "
              "written, or ask the host for the numbers (like 203.0.113.7).");
    IpxProbeResult answered;
    answered.outcome = IpxProbeResult::Outcome::ANSWERED;
    // An empty string stands for no problem, whatever the host and port.
    EXPECT_EQ(joinCheckProblem(answered, "h", 1), "");
}

} // namespace
} // namespace wisp
