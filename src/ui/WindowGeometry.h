#pragma once

#include <optional>
#include <span>
#include <utility>

namespace wisp {

// A rectangle in pixels; empty when either side is not positive.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool contains(const PixelRect& r) const {
        return r.x >= x && r.y >= y && r.x + r.w <= x + w && r.y + r.h <= y + h;
    }
    bool operator==(const PixelRect&) const = default;
};

// How the picture fills a window that is no whole multiple of it.
enum class PictureScaling {
    // The largest whole multiple that fits, letterboxed, every pixel a square of pixels.
    SHARP,
    // As large as fits with the picture's proportions, smoothed; whole multiples stay sharp.
    SMOOTH,
};

// Where the window's size and place were when the player last left it.
struct WindowPlacement {
    PixelRect rect;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

// The size of the picture everything is drawn in.
inline constexpr int pictureWidth = 640;
inline constexpr int pictureHeight = 400;

// Where the picture goes in an output of `outWidth` by `outHeight` pixels, centred, and
// whether it is drawn with smoothing. An output smaller than the picture shows it shrunk to
// fit.
struct PicturePlace {
    PixelRect rect;
    bool smooth = false;
};
PicturePlace placePicture(int outWidth, int outHeight, PictureScaling scaling);

// A point of the output in the picture's coordinates, or nothing outside the picture.
std::optional<std::pair<int, int>> pointInPicture(const PicturePlace& place, int outX, int outY);

// The whole multiple of the picture a first window opens at: the largest that fits within
// about four fifths of the usable desktop, or the desktop's own scale (`desktopScale`, 0
// when unknown) when that is larger and still fits the usable desktop whole; at least 1.
int firstWindowScale(int usableWidth, int usableHeight, int desktopScale);

// The desktop's scale in whole steps from a DPI figure (96 is 1); 0 for an unknown figure.
int scaleOfDpi(float dpi);

// A saved window rectangle when it still lies whole on one of `displays`; nothing when it is
// empty, smaller than the smallest window, or off every display.
std::optional<PixelRect> restorableRect(const PixelRect& saved, std::span<const PixelRect> displays);

} // namespace wisp
