#include "app/NativeWindow.h"

#include "platform/Log.h"

#ifdef _WIN32
#include "platform/win32/Win32Dialogs.h"
#include "ui/Win32Container.h"
#else
#include "platform/linux/ZenityDialogs.h"
#include "ui/X11Container.h"
#endif

#include <SDL2/SDL.h>
#ifdef _WIN32
#include <SDL2/SDL_syswm.h>
#endif

namespace wisp {

namespace {

#ifdef _WIN32
using NativeContainer = Win32Container;
using DesktopDialogs = Win32Dialogs;
#else
using NativeContainer = X11Container;
using DesktopDialogs = ZenityDialogs;
#endif

// The dialogs of the error popups, once installed.
std::shared_ptr<DesktopDialogs>& popupDialogs() {
    static std::shared_ptr<DesktopDialogs> dialogs;
    return dialogs;
}

} // namespace

std::unique_ptr<WispWindowSDL> getNativeWindow() {
    auto window = std::make_unique<NativeContainer>();
    if (!window->init()) {
        return nullptr;
    }
#ifdef _WIN32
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

void installDesktopPopups() {
    auto dialogs = std::make_shared<DesktopDialogs>();
    popupDialogs() = dialogs;
    setPopupPresenter([dialogs](const std::string& title, const std::string& message) {
        if (!dialogs->showErrorBox(title, message)) {
            // SDL's own box lives in this process, so it never outlives it; its texts are cut
            // like the log's, since a very long one keeps the box from being shown or closed.
            const std::string shortTitle = cutForReading(title, maxPopupTitle, 1);
            const std::string shortMessage = cutForReading(message, maxPopupMessage, maxPopupLines);
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, shortTitle.c_str(), shortMessage.c_str(), nullptr);
        }
    });
}

} // namespace wisp
