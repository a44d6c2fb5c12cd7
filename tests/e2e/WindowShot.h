#pragma once

#include "ui/linux/X11Container.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <string>

namespace wisp::e2e {

// Saves Wisp's own window as a PNG when WISP_E2E_SHOTS names a folder, for a person to look at.
inline void saveWindowShot(X11Container& window, const std::string& name) {
    const char* folder = std::getenv("WISP_E2E_SHOTS");
    if (folder == nullptr || window.sdlRenderer() == nullptr) {
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, X11Container::baseWidth, X11Container::baseHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        return;
    }
    if (SDL_RenderReadPixels(window.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                             surface->pitch) == 0) {
        IMG_SavePNG(surface, (std::string(folder) + "/" + name + ".png").c_str());
    }
    SDL_FreeSurface(surface);
}

} // namespace wisp::e2e
