/*
 * Supplies the Linux window and the error boxes of the desktop. Popups go through a presenter to
 * one shared ErrorBoxes object, which is kept so that the program can wait for its boxes. Started
 * with the box mode argument, the program draws a single box instead and ends with an exit code.
 */
#include "app/NativeWindow.h"

#include "app/SdlErrorBox.h"
#include "gamedata/DataFiles.h"
#include "platform/Log.h"
#include "platform/linux/ErrorBoxes.h"
#include "ui/ErrorBoxWindow.h"
#include "ui/linux/X11Container.h"

#include <SDL2/SDL.h>

#include <string>
#include <string_view>
#include <vector>

namespace wisp {

namespace {

std::shared_ptr<ErrorBoxes>& errorBoxes() {
    // Empty until installDesktopPopups() fills it; waitForErrorBoxes() then has nothing to wait
    // for.
    static std::shared_ptr<ErrorBoxes> boxes;
    return boxes;
}

} // namespace

std::unique_ptr<WispWindowSDL> createNativeWindow(const WispWindowSDL::Start& start) {
    auto window = std::make_unique<X11Container>();
    window->setStart(start);
    if (!window->init()) {
        return nullptr;
    }
    return window;
}

void installDesktopPopups() {
    errorBoxes() = std::make_shared<ErrorBoxes>();
    setPopupPresenter([boxes = errorBoxes()](const std::string& title, const std::string& message) {
        if (!boxes->show(title, message)) {
            writeLog("No error box could be shown");
        }
    });
}

void waitForErrorBoxes(std::chrono::milliseconds limit) {
    if (errorBoxes()) {
        errorBoxes()->waitUntilClosed(limit);
    }
}

std::optional<int> runAsErrorBoxHelper(int argc, char** argv) {
    // No value means an ordinary start. Otherwise the number is the exit code: 2 for a request
    // that cannot be used, 1 without video, 0 at the end.
    if (argc < 2 || std::string_view(argv[1]) != ErrorBoxes::boxModeArgument) {
        return std::nullopt;
    }
    auto request = parseErrorBoxArguments(std::vector<std::string>(argv + 2, argv + argc));
    if (!request || !prepareErrorBoxHelper(*request)) {
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        writeLog(std::string("Could not show an error box: ") + SDL_GetError());
        return 1;
    }
    // Drawn by this program itself: SDL's own box needs the X server's core fonts, which
    // many desktops no longer have.
    if (!showErrorBoxWindow(request->title, request->message, programDataFolder(executableDirectory()))) {
        showSdlErrorBox(request->title, request->message);
    }
    SDL_Quit();
    return 0;
}

} // namespace wisp
