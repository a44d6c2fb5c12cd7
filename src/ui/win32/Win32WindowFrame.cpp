#include "ui/WindowFrame.h"

namespace wisp {

PixelRect placeToRemember(SDL_Window* /*window*/, PixelRect rect) {
    // Windows puts a new window itself where it asks to be, frame around it.
    return rect;
}

} // namespace wisp
