#pragma once

#include "dosbox/DosBoxCommand.h"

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

// The Play tab while a network game runs: which side this is, the addresses the opponent
// joins at (when hosting, as ADDRESS:PORT), what to forward for play over the internet, and
// `stateLine` (what the game shows).
std::vector<NetworkPanelLine> networkPanelLines(const IpxTunnel& tunnel,
                                                const std::vector<std::string>& hostAddresses,
                                                const std::string& stateLine);

void renderNetworkPanel(WispWindow& window, const MenuFonts& fonts, const IpxTunnel& tunnel,
                        const std::vector<std::string>& hostAddresses, const std::string& stateLine);

} // namespace wisp
