#include "app/NativeWindow.h"
#include "app/WispProject.h"
#include "platform/Log.h"

#include <cstdio>
#include <exception>
#include <memory>

int main() {
    using namespace wisp;
    installDesktopPopups();
    std::unique_ptr<WispWindowSDL> window;
    try {
        window = getNativeWindow();
    } catch (const std::exception& e) {
        // The window system's own failure was shown already.
        std::fprintf(stderr, "Wisp cannot start: %s\n", e.what());
        return 1;
    }
    if (!window) {
        std::fputs("Wisp cannot start: the window could not be created\n", stderr);
        return 1;
    }
    try {
        writeLog("Starting Wisp");
        WispProject project;
        project.runLoop(*window);
    } catch (const std::exception& e) {
        showErrorPopup("Wisp cannot go on", e.what());
        return 1;
    }
    return 0;
}
