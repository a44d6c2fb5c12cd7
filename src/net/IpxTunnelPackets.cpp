#include "net/IpxTunnelPackets.h"

namespace wisp {

namespace {

// Offsets within the header: checksum, length, transport control, packet type, then the
// destination and the source, each a network number (4), a node (6) and a socket (2).
constexpr size_t lengthAt = 2;
constexpr size_t destination = 6;
constexpr size_t source = 18;
constexpr size_t nodeAt = 4;
constexpr size_t socketAt = 10;
constexpr uint16_t echoSocket = 2;

void put16(std::span<uint8_t> out, size_t at, uint16_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}

uint16_t get16(std::span<const uint8_t> in, size_t at) {
    return static_cast<uint16_t>(in[at] << 8 | in[at + 1]);
}

} // namespace

std::array<uint8_t, ipxHeaderSize> ipxRegistrationPacket() {
    std::array<uint8_t, ipxHeaderSize> packet{};
    put16(packet, 0, 0xffff); // the checksum IPX leaves unused
    put16(packet, lengthAt, ipxHeaderSize);
    put16(packet, destination + socketAt, echoSocket);
    put16(packet, source + socketAt, echoSocket);
    return packet;
}

std::optional<Ipv4Endpoint> parseIpxRegistrationAck(std::span<const uint8_t> packet) {
    if (packet.size() != ipxHeaderSize || get16(packet, lengthAt) != ipxHeaderSize ||
        get16(packet, destination + socketAt) != echoSocket ||
        get16(packet, source + socketAt) != echoSocket) {
        return std::nullopt;
    }
    const size_t node = destination + nodeAt;
    Ipv4Endpoint seen;
    seen.address = static_cast<uint32_t>(packet[node]) << 24 | static_cast<uint32_t>(packet[node + 1]) << 16 |
                   static_cast<uint32_t>(packet[node + 2]) << 8 | packet[node + 3];
    seen.port = get16(packet, node + 4);
    if (seen.address == 0 || seen.port == 0) {
        return std::nullopt; // a registration, not an answer to one
    }
    return seen;
}

std::optional<Ipv4Endpoint> acceptIpxRegistrationAck(const Ipv4Endpoint& server, const Ipv4Endpoint& from,
                                                     std::span<const uint8_t> packet) {
    if (from != server) {
        return std::nullopt;
    }
    return parseIpxRegistrationAck(packet);
}

} // namespace wisp
