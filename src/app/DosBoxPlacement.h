#pragma once

#include "ui/WispWindow.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wisp {

// The size DOSBox's window takes with the configuration Wisp writes, its frame included: the
// game's 320 by 200 picture doubled (DOSBox Staging corrects the aspect to 4:3).
ScreenArea expectedDosBoxWindow(bool staging);

// Where a window of `size` goes beside Wisp's window `wisp` inside `usable`: to its right,
// else to its left, its top level with Wisp's (higher where it would reach past the bottom).
// Nothing when neither side has room: DOSBox then opens where it always does.
std::optional<std::pair<int, int>> positionBeside(const WindowPlace& wisp, const ScreenArea& size);

// What the player already decided about the position of DOSBox's window.
struct PlayerPlacement {
    // SDL_VIDEO_WINDOW_POS or SDL_VIDEO_CENTERED is set in Wisp's own environment (DOSBox
    // inherits it).
    bool inEnvironment = false;
    // The player's own configuration that DOSBox loads may set it: a custom configuration
    // naming "windowposition", or DOSBox Staging's own user configuration.
    bool inOwnConfiguration = false;
};

// How DOSBox is told where its window goes.
struct DosBoxPlacement {
    // Entries added to DOSBox's environment: SDL_VIDEO_WINDOW_POS=x,y for a DOSBox on SDL 1.2.
    std::vector<std::string> environment;
    // The "windowposition" of the [sdl] section, for DOSBox Staging.
    std::optional<std::pair<int, int>> windowPosition;
};

// Beside Wisp's window when the screen has room and the player has not placed DOSBox.
DosBoxPlacement placeDosBox(const std::optional<WindowPlace>& wisp, bool staging,
                            const PlayerPlacement& player);

// What Wisp's own environment and the configuration files DOSBox loads say: `customConf`
// is the path (UTF-8) of the custom configuration in use, empty for none.
PlayerPlacement playerPlacement(const std::string& customConf, bool userConf, bool staging);

} // namespace wisp
