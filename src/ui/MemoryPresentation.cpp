/*
 * Lets SDL's software renderer draw into a 640 by 400 surface and carries the result into the
 * window's surface. Each present compares the picture with shownPixels_, the copy kept from the
 * last shown frame, to find the rectangle to scale and update. The caller draws through renderer()
 * and then calls present, passing back the same size and place variables each time, because they
 * decide whether a partial update is still valid.
 */
#include "ui/MemoryPresentation.h"

#include "platform/Log.h"

#include <cstring>
#include <string>

namespace wisp {

namespace {

// The rows and columns of `now` that differ from `before` (both 640 by 400 picture pixels,
// `now` with `pitch` bytes a row), as one rectangle; empty when nothing differs.
PixelRect changedPart(const uint8_t* now, int pitch, const std::vector<uint32_t>& before) {
    const size_t rowBytes = static_cast<size_t>(pictureWidth) * 4;
    auto row = [&](int y) { return now + static_cast<size_t>(y) * static_cast<size_t>(pitch); };
    auto old = [&](int y) { return before.data() + static_cast<size_t>(y) * pictureWidth; };
    int top = 0;
    while (top < pictureHeight && std::memcmp(row(top), old(top), rowBytes) == 0) {
        ++top;
    }
    if (top == pictureHeight) {
        return {};
    }
    // Needs no lower bound: row `top` is known to differ, so the search stops there at the latest.
    int bottom = pictureHeight - 1;
    while (std::memcmp(row(bottom), old(bottom), rowBytes) == 0) {
        --bottom;
    }
    // Start values outside the picture let the first differing row set both edges; later rows are
    // searched only beyond the edges found so far. Differences at columns 100 to 120 in one row
    // and 90 to 110 in the next give left 90, right 120 and a width of 31.
    int left = pictureWidth;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        uint32_t pixel = 0;
        for (int x = 0; x < left; ++x) {
            std::memcpy(&pixel, row(y) + static_cast<size_t>(x) * 4, 4);
            if (pixel != old(y)[x]) {
                left = x;
                break;
            }
        }
        for (int x = pictureWidth - 1; x > right; --x) {
            std::memcpy(&pixel, row(y) + static_cast<size_t>(x) * 4, 4);
            if (pixel != old(y)[x]) {
                right = x;
                break;
            }
        }
    }
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

// Copies `part` of the picture `from` into `to` at `origin`, every pixel a `k` by `k` square;
// both hold 4-byte pixels of one format.
void scaleByWhole(const SDL_Surface* from, const PixelRect& part, SDL_Surface* to, std::pair<int, int> origin,
                  int k) {
    const auto* src = static_cast<const uint8_t*>(from->pixels);
    auto* dst = static_cast<uint8_t*>(to->pixels);
    const size_t outBytes = static_cast<size_t>(part.w) * static_cast<size_t>(k) * 4;
    for (int y = part.y; y < part.y + part.h; ++y) {
        const auto* in =
            src + static_cast<size_t>(y) * static_cast<size_t>(from->pitch) + static_cast<size_t>(part.x) * 4;
        // With k 2 and origin (0, 40), picture pixel (10, 5) lands at column 20, row 50.
        const int outY = origin.second + y * k;
        uint8_t* first = dst + static_cast<size_t>(outY) * static_cast<size_t>(to->pitch) +
                         (static_cast<size_t>(origin.first) + static_cast<size_t>(part.x * k)) * 4;
        uint8_t* out = first;
        for (int x = 0; x < part.w; ++x) {
            for (int i = 0; i < k; ++i) {
                std::memcpy(out, in, 4);
                out += 4;
            }
            in += 4;
        }
        // Only the first output row is built pixel by pixel; the other k - 1 rows are copies of
        // it.
        for (int i = 1; i < k; ++i) {
            std::memcpy(first + static_cast<size_t>(i) * static_cast<size_t>(to->pitch), first, outBytes);
        }
    }
}

} // namespace

std::unique_ptr<MemoryPresentation> MemoryPresentation::start(SDL_Window* window) {
    // The window's own pixels, which X11 and Windows update by rectangles; SDL would otherwise
    // put them in a texture of an accelerated renderer and present the whole window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Fetched here to learn whether there is a surface and in which format; present asks for it
    // again.
    SDL_Surface* out = SDL_GetWindowSurface(window);
    if (out == nullptr) {
        writeLog(std::string("The window has no surface to draw into: ") + SDL_GetError());
        return nullptr;
    }
    // Sharing the window's format lets scaleByWhole copy pixels unconverted. Other pixel sizes get
    // a 32-bit picture, which present converts while blitting.
    const Uint32 format =
        out->format->BytesPerPixel == 4 ? out->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, pictureWidth, pictureHeight, 32, format);
    SDL_Renderer* renderer = picture != nullptr ? SDL_CreateSoftwareRenderer(picture) : nullptr;
    // Covers both failures, as no renderer is tried without a picture. The error is logged before
    // the surface is freed.
    if (renderer == nullptr) {
        writeLog(std::string("Drawing in memory could not be set up: ") + SDL_GetError());
        if (picture != nullptr) {
            SDL_FreeSurface(picture);
        }
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<MemoryPresentation>(new MemoryPresentation(window, picture, renderer));
}

MemoryPresentation::~MemoryPresentation() {
    // The renderer draws into the picture: it goes first.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(picture_);
}

void MemoryPresentation::present(bool whole, PictureScaling scaling, std::pair<int, int>& shownOutput,
                                 PicturePlace& shown) {
    // SDL may hold drawing commands back in a batch; unflushed, they would be missing from the
    // pixels read below.
    SDL_RenderFlush(renderer_);
    // Asked for on every frame because resizing the window makes the earlier surface invalid.
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (out == nullptr) {
        return;
    }
    const PicturePlace place = placePicture(out->w, out->h, scaling);
    // A place of 1280 by 800 gives k 2 and counts as whole; 1000 by 625 gives k 1, but 640 is not
    // 1000, so SDL does the scaling.
    const int k = place.rect.w / pictureWidth;
    const bool byWhole = !place.smooth && k >= 1 && place.rect.w == pictureWidth * k &&
                         place.rect.h == pictureHeight * k && out->format->format == picture_->format->format;
    // Without `byWhole` the whole picture is always redrawn, so a partial update can rely on
    // scaleByWhole and its exact rectangle.
    whole = whole || shownPixels_.empty() || !byWhole || std::pair{out->w, out->h} != shownOutput ||
            !(place.rect == shown.rect);
    shownOutput = {out->w, out->h};
    shown = place;
    const auto* pixels = static_cast<const uint8_t*>(picture_->pixels);
    PixelRect part{0, 0, pictureWidth, pictureHeight};
    if (!whole) {
        part = changedPart(pixels, picture_->pitch, shownPixels_);
        // The window and shownPixels_ already match the picture, so both can stay as they are.
        if (part.empty()) {
            return;
        }
    }
    if (SDL_MUSTLOCK(out)) {
        SDL_LockSurface(out);
    }
    // Clears the borders too, where an earlier place of the picture may have left pixels.
    if (whole) {
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    }
    SDL_Rect shownRect{place.rect.x, place.rect.y, place.rect.w, place.rect.h};
    if (byWhole) {
        scaleByWhole(picture_, part, out, {place.rect.x, place.rect.y}, k);
        // With k 2 and the picture at (0, 40), a part at (10, 5) of 4 by 3 pixels becomes (20, 50)
        // of 8 by 6.
        shownRect = SDL_Rect{place.rect.x + part.x * k, place.rect.y + part.y * k, part.w * k, part.h * k};
    }
    // Unlocked before the SDL scaling below, since SDL does not blit to a locked surface.
    if (SDL_MUSTLOCK(out)) {
        SDL_UnlockSurface(out);
    }
    if (!byWhole) {
        SDL_Rect dst = shownRect;
        // The linear stretch needs both surfaces in one format; SDL_BlitScaled converts where they
        // differ.
        if (place.smooth && out->format->format == picture_->format->format) {
            SDL_SoftStretchLinear(picture_, nullptr, out, &dst);
        } else {
            SDL_BlitScaled(picture_, nullptr, out, &dst);
        }
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, &shownRect, 1);
    }
    // Saved only after drawing, as the comparison needed the old copy. The first resize also ends
    // the empty state that forces a whole frame.
    shownPixels_.resize(static_cast<size_t>(pictureWidth) * pictureHeight);
    for (int y = 0; y < pictureHeight; ++y) {
        std::memcpy(shownPixels_.data() + static_cast<size_t>(y) * pictureWidth,
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(picture_->pitch),
                    static_cast<size_t>(pictureWidth) * 4);
    }
}

} // namespace wisp
