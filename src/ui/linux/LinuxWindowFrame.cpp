#include "ui/WindowFrame.h"

namespace wisp {

PixelRect placeToRemember(SDL_Window* window, PixelRect rect) {
    // An X window manager puts a new window's frame where the window asks to be: the frame's
    // place is kept, or the window would creep down by its title bar at every start.
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        rect.x -= left;
        rect.y -= top;
    }
    return rect;
}

} // namespace wisp
