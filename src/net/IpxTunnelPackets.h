#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace wisp {

// The registration exchange of DOSBox's IPX tunnel ("ipxnet connect"). A client sends the
// server a bare IPX header addressed to the echo socket (2) with a null destination node; the
// server gives the sender one of its client slots and answers with a header of the same size
// whose destination node is the sender's IPv4 address and UDP port as the server saw them.
// All numbers are big-endian on the wire.
inline constexpr size_t ipxHeaderSize = 30;

// The registration packet exactly as DOSBox 0.74 sends it.
std::array<uint8_t, ipxHeaderSize> ipxRegistrationPacket();

// An IPv4 address and UDP port; `address` in host order (192.168.0.1 is 0xC0A80001).
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Ipv4Endpoint&) const = default;
};

// The sender's address as the server saw it, when `packet` is the server's acknowledgement
// of a registration: 30 bytes, its length field 30, both sockets 2 and a destination node that
// names an address. Nothing for anything else (the server also relays other players' IPX
// packets to registered clients).
std::optional<Ipv4Endpoint> parseIpxRegistrationAck(std::span<const uint8_t> packet);

// Whether a datagram that came `from` is the acknowledgement of a registration sent to
// `server`: it must come from that address and port and parse as one.
std::optional<Ipv4Endpoint> acceptIpxRegistrationAck(const Ipv4Endpoint& server, const Ipv4Endpoint& from,
                                                     std::span<const uint8_t> packet);

} // namespace wisp
