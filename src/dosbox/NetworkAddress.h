#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wisp {

// Where DOSBox's IPX tunnel connects to: a host (an IPv4 address or a host name) and a UDP
// port.
struct NetworkEndpoint {
    std::string host;
    uint16_t port = 0;
    bool operator==(const NetworkEndpoint&) const = default;
};

// The UDP port DOSBox's IPX tunnel uses when the player chose none.
inline constexpr uint16_t defaultNetworkPort = 21300;

// A port typed by the player: one to five digits, 1 to 65535, nothing else. Throws
// std::invalid_argument with a message for the player.
uint16_t parseNetworkPort(std::string_view text);

// An IPv4 address in dotted form (four numbers 0 to 255, no leading zeros) or a host name:
// letters, digits, dots and hyphens, at most 253 characters, labels of 1 to 63 characters
// that neither start nor end with a hyphen. Nothing else can reach DOSBox's command line.
bool isValidNetworkHost(std::string_view host);

// "ADDRESS" or "ADDRESS:PORT" as the player types it to join a game (blanks around it are
// dropped); `defaultPort` when no port is given. Throws std::invalid_argument with a message
// for the player when the text is anything else.
NetworkEndpoint parseJoinAddress(std::string_view text, uint16_t defaultPort);

} // namespace wisp
