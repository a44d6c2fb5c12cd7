#include "platform/linux/XDisplayProblem.h"

#include <cstdlib>

namespace wisp {

Display* openOwnDisplay(std::string& problem) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        problem = wayland != nullptr && *wayland != '\0' ? "Pads need XWayland, not plain Wayland"
                                                         : "No X display: pads cannot play";
        return nullptr;
    }
    Display* opened = XOpenDisplay(display);
    if (opened == nullptr) {
        problem = "X display unreachable: pads cannot play";
    }
    return opened;
}

} // namespace wisp
