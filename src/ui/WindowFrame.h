#pragma once

#include "ui/WindowGeometry.h"

#include <SDL2/SDL.h>

namespace wisp {

// The place to remember for `window`, whose own place (inside its frame, as SDL reports it)
// is `rect`: the place the window asks for at the next start ends up where it is now.
PixelRect placeToRemember(SDL_Window* window, PixelRect rect);

} // namespace wisp
