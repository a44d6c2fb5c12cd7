#include "app/CommandLine.h"
#include "app/NativeWindow.h"
#include "app/WispProject.h"
#include "app/menu/MainMenu.h"
#include "platform/Log.h"
#include "platform/UsageMessage.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace wisp;
    CommandLineRequest request;
    try {
        request = parseCommandLine(
            std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
    } catch (const CommandLineError& e) {
        showUsageMessage(std::string("wisp: ") + e.what(), true);
        return commandLineErrorStatus;
    }
    if (request.kind == CommandLineRequest::Kind::HELP) {
        showUsageMessage(commandLineHelp(), false);
        return 0;
    }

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
        if (request.kind != CommandLineRequest::Kind::NORMAL) {
            // As if chosen on the Play tab, once the window and settings are ready.
            project.setLaunchAction([&project, request] {
                GameMenu& games = project.mainMenu().gameMenu();
                project.mainMenu().startOnPlayTab([&] {
                    if (request.kind == CommandLineRequest::Kind::HOST) {
                        games.hostNetworkGame(request.port);
                    } else {
                        games.joinNetworkGame(request.address);
                    }
                });
            });
        }
        project.runLoop(*window);
    } catch (const std::exception& e) {
        showErrorPopup("Wisp cannot go on", e.what());
        return 1;
    }
    return 0;
}
