/*
 * Looks up the X11 and Wayland variables in turn through the caller's lookup; the first that holds
 * text ends the search with no message.
 */
#include "app/DesktopCheck.h"

namespace wisp {

std::optional<std::string> missingDesktop(const EnvironmentLookup& env) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        std::optional<std::string> value = env(name);
        if (value && !value->empty()) {
            return std::nullopt;
        }
    }
    return "Wisp needs a graphical desktop: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set. "
           "Start it from a desktop session (over ssh: ssh -X).";
}

} // namespace wisp
