#include "app/NativeWindow.h"

#include "app/SdlErrorBox.h"
#include "platform/Log.h"
#include "platform/win32/Win32Dialogs.h"
#include "session/SystemParts.h"
#include "ui/win32/Win32Container.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace wisp {

namespace {

// The dialogs of the error popups, once installed.
std::shared_ptr<Win32Dialogs>& popupDialogs() {
    static std::shared_ptr<Win32Dialogs> dialogs;
    return dialogs;
}

} // namespace

std::unique_ptr<WispWindowSDL> createNativeWindow(const WispWindowSDL::Start& start) {
    auto window = std::make_unique<Win32Container>();
    window->setStart(start);
    if (!window->init()) {
        return nullptr;
    }
    Win32Container::setSessionEndAction(&releaseEveryInjectedKey);
    // The popups belong to Wisp's window: they stay above it and come to the front with it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (popupDialogs() && SDL_GetWindowWMInfo(window->sdlWindow(), &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_WINDOWS) {
        popupDialogs()->setOwner(info.info.win.window);
    }
    return window;
}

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

} // namespace wisp
