#pragma once

namespace wisp {

struct MenuContext;

// The help line of the Network Port setting.
inline constexpr const char* networkPortHelp = "The UDP port of network games: the host's DOSBox serves on "
                                               "it, and joining uses it\nwhen the address names none.";

// The help line of the router setting.
inline constexpr const char* routerUpnpHelp =
    "When hosting, ask your router (UPnP) to forward the Network Port to this\n"
    "machine while the game runs.";

// Turns the router request on or off.
void toggleRouterUpnp(MenuContext& parts);

// Asks for the Network Port with the text dialog (prefilled with the current one). A cancel
// keeps it; a text that is not a port from 1 to 65535 is refused with a message.
void askNetworkPort(MenuContext& parts);

} // namespace wisp
