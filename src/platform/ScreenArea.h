#pragma once

namespace wisp {

// A rectangle on the desktop, in screen pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// Where a window stands: its frame included, its drawable area, and the part of its screen
// that windows may use (without panels and task bars).
struct WindowPlace {
    ScreenArea frame;
    ScreenArea usable;
    // The drawable area inside the frame; empty when not known (the frame is then taken to be
    // the window itself).
    ScreenArea area;
    bool operator==(const WindowPlace&) const = default;
};

} // namespace wisp
