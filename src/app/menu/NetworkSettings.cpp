/*
 * Changes two settings kept in ExtraSettings: the port is asked for in a text dialog and stored
 * once it parses, while the router request flips between 0 and 1.
 */
#include "app/menu/NetworkSettings.h"

#include "app/menu/MenuContext.h"
#include "dosbox/NetworkAddress.h"
#include "platform/Dialogs.h"
#include "platform/Log.h"

#include <stdexcept>

namespace wisp {

void askNetworkPort(MenuContext& parts) {
    ExtraSettings& extra = parts.extra;
    std::optional<std::string> answer;
    try {
        answer =
            parts.prompts.window().showTextInput("Network Port", "UDP port for network games (1024 to 65535)",
                                                 std::to_string(extra.get(networkPortSetting)));
    } catch (const DialogUnavailable& e) {
        showErrorPopup("No dialog can be shown", e.what());
        return;
    }
    // A cancelled dialog gives no answer at all; an emptied text is treated the same way.
    if (!answer || answer->empty()) {
        return;
    }
    try {
        // The parse throws before set is called, so a refused text leaves the old port.
        extra.set(networkPortSetting, parseNetworkPort(*answer));
    } catch (const std::invalid_argument& e) {
        showErrorPopup("Network Port not changed", e.what());
    }
}

void toggleRouterUpnp(MenuContext& parts) {
    ExtraSettings& extra = parts.extra;
    extra.set(routerUpnpSetting, extra.get(routerUpnpSetting) != 0 ? 0 : 1);
}

} // namespace wisp
