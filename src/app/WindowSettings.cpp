/*
 * Translates between the stored integer settings and the window's start state. What
 * keepWindowPlacement stores at one run is what windowStartFrom reads at the next, so both must
 * use the same five placement settings.
 */
#include "app/WindowSettings.h"

namespace wisp {

WispWindowSDL::Start windowStartFrom(const ExtraSettings& extra) {
    WispWindowSDL::Start start;
    start.fullScreen = extra.get(fullScreenSetting) != 0;
    start.scaling = extra.get(smoothScalingSetting) != 0 ? PictureScaling::SMOOTH : PictureScaling::SHARP;
    const int w = extra.get(windowWidthSetting);
    const int h = extra.get(windowHeightSetting);
    // Without a positive width and height no placement is passed on; x and y may be negative, as
    // on a screen left of the main one.
    if (w > 0 && h > 0) {
        start.saved = WindowPlacement{
            PixelRect{extra.get(windowXSetting), extra.get(windowYSetting), w, h},
            extra.get(windowMaximizedSetting) != 0,
        };
    }
    return start;
}

void keepWindowPlacement(ExtraSettings& extra, const WindowPlacement& placement) {
    extra.set(windowXSetting, placement.rect.x);
    extra.set(windowYSetting, placement.rect.y);
    extra.set(windowWidthSetting, placement.rect.w);
    extra.set(windowHeightSetting, placement.rect.h);
    extra.set(windowMaximizedSetting, placement.maximized ? 1 : 0);
}

} // namespace wisp
