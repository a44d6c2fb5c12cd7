#pragma once

#include <filesystem>

namespace wisp {

// The sound card the game's setup program chose, as far as DOSBox needs to know it.
class SoundCard {
public:
    SoundCard() = delete;

    // True when omfPath/"SOUNDCRD.INF" names the Gravis UltraSound ("MASIULTRASND" at
    // offsets 8 to 19). A folder without the file, or with one that is too short or cannot
    // be read, also answers true: the emulated card then stays available to the game.
    static bool isGravisEnabled(const std::filesystem::path& omfPath);
};

} // namespace wisp
