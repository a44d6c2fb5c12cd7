/*
 * Checks the geometry behind the program's window with fixed tables and single values: where a 640
 * by 400 picture goes in a given area, which picture pixel a point belongs to, how large the first
 * window is and whether a saved rectangle can be used again. The point test feeds the result of
 * placePicture into pointInPicture, so a wrong placement shows there as well. No window is opened
 * for this.
 */
#include "ui/WindowGeometry.h"

#ifdef __linux__
#include "ui/linux/X11Container.h"
#endif

#include <gtest/gtest.h>

#include <vector>

namespace wisp {
namespace {

struct PlaceCase {
    int w, h;
    PictureScaling scaling;
    PixelRect rect;
    bool smooth;
};

// SHARP takes whole multiples: 1920 by 1080 holds the picture three times across but only twice
// down, giving 1280 by 800 with margins of 320 and 140. SMOOTH fills the tighter side: 1080 / 400
// is 2.7, giving 1728 by 1080 and a margin of 96. An exact multiple needs no filtering, so SMOOTH
// at 1280 by 800 expects false.
TEST(WindowGeometryTest, PictureIsPlacedByWholeStepsOrFilledSmoothly) {
    const PlaceCase cases[] = {
        {640, 400, PictureScaling::SHARP, {0, 0, 640, 400}, false},
        {1280, 800, PictureScaling::SHARP, {0, 0, 1280, 800}, false},
        {1300, 820, PictureScaling::SHARP, {10, 10, 1280, 800}, false},
        {1920, 1080, PictureScaling::SHARP, {320, 140, 1280, 800}, false},
        {2560, 1600, PictureScaling::SHARP, {0, 0, 2560, 1600}, false},
        {1920, 1080, PictureScaling::SMOOTH, {96, 0, 1728, 1080}, true},
        {1300, 820, PictureScaling::SMOOTH, {0, 4, 1300, 812}, true},
        {1280, 800, PictureScaling::SMOOTH, {0, 0, 1280, 800}, false},
        // Smaller than the picture: shrunk, whatever the setting.
        {320, 300, PictureScaling::SHARP, {0, 50, 320, 200}, true},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PicturePlace place = placePicture(c.w, c.h, c.scaling);
        EXPECT_EQ(place.rect, c.rect);
        EXPECT_EQ(place.smooth, c.smooth);
    }
}

TEST(WindowGeometryTest, PointsMapBackIntoThePicture) {
    PicturePlace place = placePicture(1300, 820, PictureScaling::SHARP); // twice, 10 pixels around
    EXPECT_EQ(pointInPicture(place, 10, 10), (std::pair{0, 0}));
    EXPECT_EQ(pointInPicture(place, 11, 11), (std::pair{0, 0}));
    // (12 - 10) / 2 and (13 - 10) / 2 both give 1, the remainder being dropped.
    EXPECT_EQ(pointInPicture(place, 12, 13), (std::pair{1, 1}));
    EXPECT_EQ(pointInPicture(place, 1289, 809), (std::pair{639, 399}));
    EXPECT_EQ(pointInPicture(place, 9, 100), std::nullopt);
    // The right edge is exclusive: 10 + 1280 = 1290 is the first column outside.
    EXPECT_EQ(pointInPicture(place, 1290, 100), std::nullopt);
    EXPECT_EQ(pointInPicture(PicturePlace{}, 0, 0), std::nullopt);
}

TEST(WindowGeometryTest, FirstWindowIsTheLargestWholeMultipleInFourFifthsOfTheDesktop) {
    struct Case {
        int w, h, desktopScale, scale;
    };
    // With desktop scale 0 the four-fifths rule decides: 1920 by 1040 leaves 1536 by 832, enough
    // for 1280 by 800. A known scale may exceed that share, as 3 does on 2560 by 1400, but not the
    // desktop: 2 on 1366 by 728 drops to 1. The result stays at 1 even where 640 by 400 does not
    // fit.
    const Case cases[] = {
        {1024, 768, 0, 1},  {1366, 728, 0, 1}, {1920, 1040, 0, 2}, {2560, 1400, 0, 2}, {3840, 2120, 0, 4},
        {1920, 1040, 2, 2}, {1366, 728, 2, 1}, {2560, 1400, 3, 3}, {600, 300, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstWindowScale(c.w, c.h, c.desktopScale), c.scale)
            << c.w << "x" << c.h << " at " << c.desktopScale;
    }
    EXPECT_EQ(scaleOfDpi(96), 1);
    // 191.9 / 96 is just below 2, so plain truncation would wrongly give 1.
    EXPECT_EQ(scaleOfDpi(191.9f), 2);
    EXPECT_EQ(scaleOfDpi(0), 0);
}

TEST(WindowGeometryTest, SavedPlaceIsUsedOnlyWhileItLiesOnADisplay) {
    const std::vector<PixelRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(restorableRect({100, 50, 1280, 800}, displays), (PixelRect{100, 50, 1280, 800}));
    EXPECT_EQ(restorableRect({2000, 100, 1100, 800}, displays), (PixelRect{2000, 100, 1100, 800}));
    EXPECT_EQ(restorableRect({5000, 100, 1280, 800}, displays), std::nullopt);
    EXPECT_EQ(restorableRect({1000, 100, 1280, 800}, displays), std::nullopt); // across two
    // Lying on a display means lying wholly on it: 1200 rows exceed the 1080 available.
    EXPECT_EQ(restorableRect({0, 0, 1920, 1200}, displays), std::nullopt);
    EXPECT_EQ(restorableRect({0, 0, 0, 0}, displays), std::nullopt);
    EXPECT_EQ(restorableRect({100, 50, 1280, 800}, {}), std::nullopt);
}

#ifdef __linux__
TEST(WindowGeometryTest, DesktopScaleComesFromGdkScaleOrXftDpi) {
    EXPECT_EQ(X11Container::desktopScaleOf("2", nullptr), 2);
    EXPECT_EQ(X11Container::desktopScaleOf("2", "Xft.dpi:\t96\n"), 2);
    EXPECT_EQ(X11Container::desktopScaleOf(nullptr, "Xft.antialias:\t1\nXft.dpi:\t192\n"), 2);
    // An empty or non-numeric first value falls through to the dpi, where 144 / 96 = 1.5 counts as
    // 1; with neither value usable the answer is 0.
    EXPECT_EQ(X11Container::desktopScaleOf("", "Xft.dpi:\t144\n"), 1);
    EXPECT_EQ(X11Container::desktopScaleOf("x", "Xft.dpi: 288"), 3);
    EXPECT_EQ(X11Container::desktopScaleOf(nullptr, "Xft.hinting:\t1\n"), 0);
    EXPECT_EQ(X11Container::desktopScaleOf(nullptr, nullptr), 0);
}
#endif

} // namespace
} // namespace wisp
