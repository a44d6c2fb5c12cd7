#include "app/NativeWindow.h"
#include "app/WispProject.h"
#include "platform/Log.h"

#include <cstdio>
#include <exception>

int main() {
    using namespace wisp;
    installDesktopPopups();
    try {
        auto window = getNativeWindow();
        if (!window) {
            std::fputs("Wisp: the window could not be created\n", stderr);
            return 1;
        }
        writeLog("Starting Wisp");
        WispProject project;
        project.runLoop(*window);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Wisp cannot go on: %s\n", e.what());
        return 1;
    }
    return 0;
}
