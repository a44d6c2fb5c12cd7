#include "app/NativeWindow.h"

#include "platform/Log.h"
#include "platform/linux/ZenityDialogs.h"
#include "ui/X11Container.h"

#include <SDL2/SDL.h>

namespace wisp {

std::unique_ptr<WispWindowSDL> getNativeWindow() {
    auto window = std::make_unique<X11Container>();
    if (!window->init()) {
        return nullptr;
    }
    return window;
}

void installDesktopPopups() {
    auto dialogs = std::make_shared<ZenityDialogs>();
    setPopupPresenter([dialogs](const std::string& title, const std::string& message) {
        if (!dialogs->showErrorBox(title, message)) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
        }
    });
}

} // namespace wisp
