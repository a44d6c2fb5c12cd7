#pragma once

#include "gamedata/OMFConf.h"
#include "settings/WispConf.h"

#include <filesystem>
#include <optional>

namespace wisp {

// The game's own SETUP.CFG in the game folder: read when the program starts, after each
// DOSBox run and when the folder changes; written back before each start and at the end.
class GameSetupFile {
public:
    explicit GameSetupFile(WispConf& conf) : conf_(conf) {}

    // Reads it when present; forgets the last one read when not.
    void load();
    // Writes the options read back, for a one-player or a two-player game. Nothing without a
    // file read and still present; a failure is shown in a popup.
    void write(bool singlePlayer);
    // The last SETUP.CFG read, or null.
    OMFConf* omfConfig() { return omfConfig_ ? &*omfConfig_ : nullptr; }

private:
    std::filesystem::path path() const;

    WispConf& conf_;
    std::optional<OMFConf> omfConfig_;
};

} // namespace wisp
