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

namespace wisp {

namespace {

#ifdef _WIN32
using NativeContainer = Win32Container;
using DesktopDialogs = Win32Dialogs;
#else
using NativeContainer = X11Container;
using DesktopDialogs = ZenityDialogs;
#endif

} // namespace

std::unique_ptr<WispWindowSDL> getNativeWindow() {
    auto window = std::make_unique<NativeContainer>();
    if (!window->init()) {
        return nullptr;
    }
    return window;
}

void installDesktopPopups() {
    auto dialogs = std::make_shared<DesktopDialogs>();
    setPopupPresenter([dialogs](const std::string& title, const std::string& message) {
        if (!dialogs->showErrorBox(title, message)) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
        }
    });
}

} // namespace wisp
