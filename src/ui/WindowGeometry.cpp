/*
 * Does the arithmetic for fitting the picture into an output and for choosing or restoring the
 * window's size. placePicture() and pointInPicture() belong together: the rectangle made by the
 * first is the one the second maps back through.
 */
#include "ui/WindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace wisp {

// In 1920 by 1080, SHARP takes min(3, 2) = 2 and gives 1280 by 800 at (320, 140). SMOOTH is
// limited by the height and gives 1728 by 1080 at (96, 0), smoothed.
PicturePlace placePicture(int outWidth, int outHeight, PictureScaling scaling) {
    PicturePlace place;
    if (outWidth <= 0 || outHeight <= 0) {
        return place;
    }
    const int whole = std::min(outWidth / pictureWidth, outHeight / pictureHeight);
    int w = 0;
    int h = 0;
    if (whole >= 1 && scaling == PictureScaling::SHARP) {
        w = pictureWidth * whole;
        h = pictureHeight * whole;
    } else {
        // The proportions kept: whichever side is shorter in the picture's terms decides.
        if (static_cast<long long>(outWidth) * pictureHeight <=
            static_cast<long long>(outHeight) * pictureWidth) {
            w = outWidth;
            h = static_cast<int>(static_cast<long long>(outWidth) * pictureHeight / pictureWidth);
        } else {
            h = outHeight;
            w = static_cast<int>(static_cast<long long>(outHeight) * pictureWidth / pictureHeight);
        }
        place.smooth =
            w % pictureWidth != 0 || h % pictureHeight != 0 || w / pictureWidth != h / pictureHeight;
        if (scaling == PictureScaling::SHARP) {
            // Below the picture's own size nothing stays sharp; shrinking without smoothing
            // drops whole rows of the font.
            place.smooth = true;
        }
    }
    place.rect = PixelRect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
    return place;
}

// With a rectangle 1280 wide at x = 320, outX 330 gives 10 * 640 / 1280 = 5.
std::optional<std::pair<int, int>> pointInPicture(const PicturePlace& place, int outX, int outY) {
    const PixelRect& r = place.rect;
    if (r.empty() || !r.contains(outX, outY)) {
        return std::nullopt;
    }
    int x = static_cast<int>(static_cast<long long>(outX - r.x) * pictureWidth / r.w);
    int y = static_cast<int>(static_cast<long long>(outY - r.y) * pictureHeight / r.h);
    return std::pair{std::clamp(x, 0, pictureWidth - 1), std::clamp(y, 0, pictureHeight - 1)};
}

// For 2560 by 1400, four fifths allow 2 and the whole area 3, so desktopScale 3 gives 3 and 0
// gives 2.
int firstWindowScale(int usableWidth, int usableHeight, int desktopScale) {
    const int fitsFourFifths =
        std::min(usableWidth * 4 / 5 / pictureWidth, usableHeight * 4 / 5 / pictureHeight);
    const int fitsWhole = std::min(usableWidth / pictureWidth, usableHeight / pictureHeight);
    return std::max({1, fitsFourFifths, std::min(desktopScale, fitsWhole)});
}

// The negated comparison also catches NaN. The 0.01 lifts figures just under a step: 191.9 gives
// 2, while 144 gives 1.
int scaleOfDpi(float dpi) {
    if (!(dpi > 0.0f) || !std::isfinite(dpi)) {
        return 0;
    }
    return static_cast<int>(dpi / 96.0f + 0.01f);
}

// A rectangle spread over two displays is refused, since one display must contain it whole.
std::optional<PixelRect> restorableRect(const PixelRect& saved, std::span<const PixelRect> displays) {
    if (saved.w < pictureWidth / 2 || saved.h < pictureHeight / 2) {
        return std::nullopt;
    }
    for (const PixelRect& display : displays) {
        if (display.contains(saved)) {
            return saved;
        }
    }
    return std::nullopt;
}

} // namespace wisp
