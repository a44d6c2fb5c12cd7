#include "app/SdlErrorBox.h"

#include "platform/Log.h"

#include <SDL2/SDL.h>

namespace wisp {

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

} // namespace wisp
