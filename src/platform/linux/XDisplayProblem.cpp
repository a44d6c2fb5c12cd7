/*
 * Opens X connections and puts a failure into words. openOwnDisplay() checks the environment
 * first, so a missing DISPLAY fails at once, and leaves the retries to openDisplayRetrying().
 */
#include "platform/linux/XDisplayProblem.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace wisp {

Display* openDisplayRetrying(const char* name) {
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        if (Display* opened = XOpenDisplay(name)) {
            return opened;
        }
        // Checked before the sleep: five attempts have four pauses, so 80 ms of waiting at the
        // least before null.
        if (attempt == attempts) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Display* openOwnDisplay(std::string& problem) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // WAYLAND_DISPLAY only picks the wording; without DISPLAY the call fails either way.
        problem = wayland != nullptr && *wayland != '\0' ? "Pads need XWayland, not plain Wayland"
                                                         : "No X display: pads cannot play";
        return nullptr;
    }
    Display* opened = openDisplayRetrying(display);
    if (opened == nullptr) {
        problem = "X display unreachable: pads cannot play";
    }
    return opened;
}

} // namespace wisp
