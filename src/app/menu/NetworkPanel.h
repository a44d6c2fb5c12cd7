#pragma once

#include "dosbox/DosBoxCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace wisp {

class WispWindow;
class MenuFonts;

// One line of the network panel: its text, how it is drawn and where.
struct NetworkPanelLine {
    enum class Look { TITLE, ADDRESS, TEXT, HINT };
    std::string text;
    Look look = Look::TEXT;
    int x = 0;
    int y = 0;
    bool operator==(const NetworkPanelLine&) const = default;
};

// What the panel shows beyond the tunnel: for the host, the router's outside address and
// what became of the request to forward the port; for the joiner, the check's round trip.
struct NetworkPanelExtras {
    std::string externalAddress;          // checked, dotted; empty when unknown
    std::vector<std::string> routerLines; // the router's state in words; empty when not asked
    bool forwarded = false;               // the port is forwarded to this machine
    bool forwardingHopeless = false;      // no forwarding can help (the provider's NAT)
    bool forwardingAdvised = false;       // routerLines already say to forward the port by hand
    std::optional<int> roundTripMillis;
    std::vector<std::string> joinedFrom; // the host's: where the other side connected from
};

// The Play tab while a network game runs: which side this is, the addresses the opponent
// joins at (when hosting, as ADDRESS:PORT), what to forward for play over the internet, and
// `stateLine` (what the game shows).
std::vector<NetworkPanelLine> networkPanelLines(const IpxTunnel& tunnel,
                                                const std::vector<std::string>& hostAddresses,
                                                const std::string& stateLine,
                                                const NetworkPanelExtras& extras = {});

void renderNetworkPanel(WispWindow& window, const MenuFonts& fonts, const IpxTunnel& tunnel,
                        const std::vector<std::string>& hostAddresses, const std::string& stateLine,
                        const NetworkPanelExtras& extras = {});
void renderPanelLines(WispWindow& window, const MenuFonts& fonts, const std::vector<NetworkPanelLine>& lines);

} // namespace wisp
