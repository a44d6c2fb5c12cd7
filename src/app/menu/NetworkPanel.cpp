/*
 * Lays out and draws the panel for hosting or joining a network game. networkPanelLines only
 * builds a list of texts with a look and a position and touches no window; renderPanelLines turns
 * each look into fonts and draws. renderNetworkPanel joins the two steps.
 */
#include "app/menu/NetworkPanel.h"

#include "app/NetworkGame.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>

namespace wisp {

namespace {

// More addresses than fit are left out; a machine rarely has more than two.
constexpr size_t maxAddresses = 4;
// Where others connected from; the other side is one player, at most two addresses.
constexpr size_t maxJoined = 2;
constexpr int left = 36;

} // namespace

// The host's part runs a cursor y down the panel, because the number of addresses and router lines
// varies; each block adds its own height. The joining side has a fixed set of lines and uses fixed
// positions.
std::vector<NetworkPanelLine> networkPanelLines(const IpxTunnel& tunnel,
                                                const std::vector<std::string>& hostAddresses,
                                                const std::string& stateLine,
                                                const NetworkPanelExtras& extras) {
    using Look = NetworkPanelLine::Look;
    std::vector<NetworkPanelLine> lines;
    const std::string port = std::to_string(tunnel.port);
    if (tunnel.serve) {
        lines.push_back({"Hosting a network game", Look::TITLE, left, 36});
        lines.push_back(
            {"Your opponent chooses Join Network Game and enters one of these:", Look::TEXT, left, 70});
        std::vector<std::string> addresses = joinAddresses(hostAddresses, tunnel.port);
        // Only ever shortens the list: six addresses become four, two stay two.
        addresses.resize(std::min(addresses.size(), maxAddresses));
        int y = 88;
        // With an outside address the rows get a label at left + 24 and the address at left + 196;
        // without one the labels are dropped and the addresses move to left + 24. Example: an
        // outside address stands at 88, two local ones at 112 and 136, and y ends at 160, then 168
        // after the gap.
        if (!extras.externalAddress.empty()) {
            // The small label sits 4 lower than the big address text beside it.
            lines.push_back({"From the internet:", Look::HINT, left + 24, y + 4});
            lines.push_back({extras.externalAddress + ":" + port, Look::ADDRESS, left + 196, y});
            y += 24;
            lines.push_back({"On this network:", Look::HINT, left + 24, y + 4});
            for (const std::string& address : addresses) {
                lines.push_back({address, Look::ADDRESS, left + 196, y});
                y += 24;
            }
        } else {
            for (const std::string& address : addresses) {
                lines.push_back({address, Look::ADDRESS, left + 24, y});
                y += 24;
            }
        }
        y += 8;
        if (!extras.joinedFrom.empty()) {
            std::string from;
            // At most maxJoined places are named and the rest counted: three entries read "a, b
            // and 1 more".
            const size_t shown = std::min(extras.joinedFrom.size(), maxJoined);
            for (size_t i = 0; i < shown; ++i) {
                from += (from.empty() ? "" : ", ") + extras.joinedFrom[i];
            }
            if (extras.joinedFrom.size() > shown) {
                from += " and " + std::to_string(extras.joinedFrom.size() - shown) + " more";
            }
            lines.push_back({"Your opponent connected from " + from + ".", Look::TEXT, left, y});
            y += 22;
        }
        for (const std::string& line : extras.routerLines) {
            lines.push_back({line, Look::TEXT, left, y});
            y += 14;
        }
        // The gap follows only if there were router lines. Two of them take y from 168 to 196, and
        // the gap makes it 204.
        y += extras.routerLines.empty() ? 0 : 8;
        // The advice to forward the port by hand stands once: the router's lines may give it.
        const bool manualSteps = !extras.forwarded && !extras.forwardingHopeless && !extras.forwardingAdvised;
        if (manualSteps) {
            lines.push_back(
                {"Over the internet: forward UDP port " + port + " on your router to this machine,",
                 Look::HINT, left, y});
            y += 14;
        }
        // When the forwarding line was added above, this one finishes its sentence and so begins
        // with a small "and"; alone it must read as a full sentence. Change the two texts
        // together.
        lines.push_back({!manualSteps ? "Allow DOSBox when the system's firewall asks."
                                      : "and allow DOSBox when the system's firewall asks.",
                         Look::HINT, left, y});
        // The last two lines hang from the firewall line's y, so they move down with whatever was
        // added above.
        lines.push_back({"In the game choose network play: it finds the other side by itself.", Look::HINT,
                         left, y + 22});
        lines.push_back({stateLine, Look::HINT, left, y + 42});
    } else {
        lines.push_back({"Joining a network game", Look::TITLE, left, 36});
        lines.push_back(
            {"DOSBox connects to " + tunnel.host + ":" + port +
                 (extras.roundTripMillis ? " (answered in " + std::to_string(*extras.roundTripMillis) + " ms)"
                                         : ""),
             Look::TEXT, left, 70});
        lines.push_back(
            {"The host's game must be running first: DOSBox tries for five seconds.", Look::HINT, left, 96});
        lines.push_back(
            {"In the game choose network play: it finds the other side by itself.", Look::HINT, left, 118});
        lines.push_back({stateLine, Look::HINT, left, 138});
    }
    return lines;
}

void renderNetworkPanel(WispWindow& window, const MenuFonts& fonts, const IpxTunnel& tunnel,
                        const std::vector<std::string>& hostAddresses, const std::string& stateLine,
                        const NetworkPanelExtras& extras) {
    renderPanelLines(window, fonts, networkPanelLines(tunnel, hostAddresses, stateLine, extras));
}

void renderPanelLines(WispWindow& window, const MenuFonts& fonts,
                      const std::vector<NetworkPanelLine>& lines) {
    using Look = NetworkPanelLine::Look;
    // Lines are drawn in list order at the positions they carry; nothing is wrapped or moved here,
    // so spacing is changed in networkPanelLines.
    for (const NetworkPanelLine& line : lines) {
        switch (line.look) {
        case Look::TITLE:
        case Look::ADDRESS:
            // The menus' big font with its shadow.
            window.showText(line.text, fonts.bigFontShadow, line.x, line.y + 2);
            window.showText(line.text,
                            line.look == Look::TITLE ? fonts.bigFontNormal : fonts.bigFontHighlight1, line.x,
                            line.y);
            break;
        case Look::TEXT:
            window.showText(line.text, fonts.smallFontSand, line.x, line.y);
            break;
        case Look::HINT:
            window.showText(line.text, fonts.smallFontGray, line.x, line.y);
            break;
        }
    }
}

} // namespace wisp
