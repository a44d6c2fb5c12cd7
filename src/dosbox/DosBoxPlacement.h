#pragma once

#include "dosbox/EmulatorProfile.h"
#include "platform/ScreenArea.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wisp {

// The size DOSBox's window takes with the configuration Wisp writes, its frame included.
ScreenArea expectedDosBoxWindow(const EmulatorProfile& emulator);

// Where a window of `size` goes beside Wisp's window `wisp` inside `usable`: to its right,
// else to its left, its top level with Wisp's (higher where it would reach past the bottom).
// Nothing when neither side has room.
std::optional<std::pair<int, int>> positionBeside(const WindowPlace& wisp, const ScreenArea& size);

// Wisp's window moved and shrunk so that a window of `size` fits beside it: the largest whole
// multiple of Wisp's picture (`pictureWidth` by `pictureHeight`), no larger than the window
// is now, with which both fit side by side in `usable`; the pair centred there. `frame` is
// Wisp's new frame, `beside` the corner of the other window's.
struct SharedDesktop {
    ScreenArea frame;
    std::pair<int, int> beside;
};
std::optional<SharedDesktop> shareDesktop(const WindowPlace& wisp, const ScreenArea& size, int pictureWidth,
                                          int pictureHeight);

// What the player already decided about the position of DOSBox's window.
struct PlayerPlacement {
    // SDL_VIDEO_WINDOW_POS or SDL_VIDEO_CENTERED is set in Wisp's own environment (DOSBox
    // inherits it).
    bool inEnvironment = false;
    // The player's own configuration that DOSBox loads may set it (or full screen): a custom
    // configuration naming the emulator's window position or "fullscreen", or a primary
    // configuration the emulator reads of its own accord.
    bool inOwnConfiguration = false;
};

// How DOSBox is told where its window goes, and where Wisp's goes meanwhile.
struct DosBoxPlacement {
    // Entries added to DOSBox's environment: SDL_VIDEO_WINDOW_POS=x,y for an emulator that
    // takes its place there.
    std::vector<std::string> environment;
    // The place written into the configuration, for an emulator that takes it there.
    std::optional<std::pair<int, int>> windowPosition;
    // Where Wisp's window goes (its frame) while the game runs; nothing: it stays.
    std::optional<ScreenArea> wispFrame;
    // The two windows cannot both be shown side by side on this screen.
    bool noRoom = false;
};

// Beside Wisp's window when the screen has room, else beside Wisp's window made smaller, and
// only when the player has not placed DOSBox. The place handed to DOSBox is its frame's corner,
// on Windows its drawable area's (inside a frame like Wisp's). `wisp` is nothing when Wisp's window is in
// full screen or its place is unknown: nothing is placed then. `pictureWidth` and `pictureHeight` are the
// size of Wisp's picture, of which its window may take a whole multiple.
DosBoxPlacement placeDosBox(const std::optional<WindowPlace>& wisp, const EmulatorProfile& emulator,
                            const PlayerPlacement& player, int pictureWidth = 640, int pictureHeight = 400);

// What Wisp's own environment and the configuration files DOSBox loads say: `customConf`
// is the path (UTF-8) of the custom configuration in use, empty for none; `userConf` whether
// "Use My DOSBox Settings" is on.
PlayerPlacement playerPlacement(const std::string& customConf, bool userConf,
                                const EmulatorProfile& emulator);

} // namespace wisp
