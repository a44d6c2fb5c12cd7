#include "app/NativeWindow.h"

#include "platform/Log.h"

#ifdef _WIN32
#include "platform/win32/Win32Dialogs.h"
#include "session/SystemParts.h"
#include "ui/win32/Win32Container.h"
#else
#include "gamedata/DataFiles.h"
#include "platform/linux/ErrorBoxes.h"
#include "ui/ErrorBoxWindow.h"
#include "ui/linux/X11Container.h"
#endif

#include <SDL2/SDL.h>
#ifdef _WIN32
#include <SDL2/SDL_syswm.h>
#endif

#include <string>
#include <string_view>
#include <vector>

namespace wisp {

namespace {

#ifdef _WIN32
using NativeContainer = Win32Container;
#else
using NativeContainer = X11Container;

std::shared_ptr<ErrorBoxes>& errorBoxes() {
    static std::shared_ptr<ErrorBoxes> boxes;
    return boxes;
}
#endif

// SDL's own box, in this process; Enter and Escape both close it.
void showSdlErrorBox(const std::string& title, const std::string& message) {
    // Texts are cut like the log's, since a very long one keeps the box from being shown or
    // closed.
    const std::string shortTitle = cutForReading(title, maxPopupTitle, 1);
    const std::string shortMessage = cutForReading(message, maxPopupMessage, maxPopupLines);
    SDL_MessageBoxButtonData ok{};
    ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    ok.buttonid = 0;
    ok.text = "OK";
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = shortTitle.c_str();
    box.message = shortMessage.c_str();
    box.numbuttons = 1;
    box.buttons = &ok;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        writeLog(std::string("Could not show an error box: ") + SDL_GetError());
    }
}

#ifdef _WIN32
// The dialogs of the error popups, once installed.
std::shared_ptr<Win32Dialogs>& popupDialogs() {
    static std::shared_ptr<Win32Dialogs> dialogs;
    return dialogs;
}
#endif

} // namespace

std::unique_ptr<WispWindowSDL> getNativeWindow(const WispWindowSDL::Start& start) {
    auto window = std::make_unique<NativeContainer>();
    window->setStart(start);
    if (!window->init()) {
        return nullptr;
    }
#ifdef _WIN32
    Win32Container::setSessionEndAction(&releaseEveryInjectedKey);
    // The popups belong to Wisp's window: they stay above it and come to the front with it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (popupDialogs() && SDL_GetWindowWMInfo(window->sdlWindow(), &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_WINDOWS) {
        popupDialogs()->setOwner(info.info.win.window);
    }
#endif
    return window;
}

#ifdef _WIN32

void installDesktopPopups() {
    auto dialogs = std::make_shared<Win32Dialogs>();
    popupDialogs() = dialogs;
    setPopupPresenter([dialogs](const std::string& title, const std::string& message) {
        if (!dialogs->showErrorBox(title, message)) {
            showSdlErrorBox(title, message);
        }
    });
}

void waitForErrorBoxes(std::chrono::milliseconds) {
    // Windows' boxes are modal: they are closed already.
}

std::optional<int> runAsErrorBoxHelper(int, char**) {
    return std::nullopt;
}

#else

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
    if (argc < 2 || std::string_view(argv[1]) != ErrorBoxes::kBoxModeArgument) {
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

#endif

} // namespace wisp
