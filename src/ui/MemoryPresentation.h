#pragma once

#include "ui/WindowGeometry.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace wisp {

// The picture drawn in memory by SDL's software renderer and shown in the window's own
// surface: for graphics drivers that draw in software (no GPU, a virtual machine, a remote
// desktop), where scaling the whole picture into a large window every frame costs much.
// Only the pixels that changed since the last frame are scaled, by whole steps where the
// picture is a whole multiple, and only their rectangle of the window is updated.
class MemoryPresentation {
public:
    // Sets up drawing in memory for `window`'s surface; null, with the reason in the log, when
    // the window has no surface or SDL cannot draw into one. The window must outlive it.
    static std::unique_ptr<MemoryPresentation> start(SDL_Window* window);
    ~MemoryPresentation();
    MemoryPresentation(const MemoryPresentation&) = delete;
    MemoryPresentation& operator=(const MemoryPresentation&) = delete;

    // The software renderer that draws the picture; it belongs to this object.
    SDL_Renderer* renderer() const { return renderer_; }

    // Shows the picture drawn since the last call, scaled as `scaling` says: the part that
    // changed, or all of it when `whole`, on the first frame, when the picture is not a whole
    // multiple or when the window's size or the picture's place in it changed. `shownOutput`
    // and `shown` are the window's size and the picture's place in it at the last frame,
    // updated to this frame's (they stay when the window has no surface).
    void present(bool whole, PictureScaling scaling, std::pair<int, int>& shownOutput, PicturePlace& shown);

private:
    MemoryPresentation(SDL_Window* window, SDL_Surface* picture, SDL_Renderer* renderer)
        : window_(window), picture_(picture), renderer_(renderer) {}

    SDL_Window* window_;
    // What every frame is drawn into.
    SDL_Surface* picture_;
    SDL_Renderer* renderer_;
    // The picture as it was shown last, 640 by 400 pixels; empty before the first frame.
    std::vector<uint32_t> shownPixels_;
};

} // namespace wisp
