#pragma once

#include "app/menu/SettingsPage.h"

#include <cstdint>
#include <string>

namespace wisp {

// "OMF2097 Settings": the game's setup program, and the options of its SETUP.CFG.
class GameSettingsPage : public SettingsPage {
public:
    explicit GameSettingsPage(MenuContext& parts);

    // SETUP.EXE is in the game folder.
    bool canRunSetup() const;
    // The DOSBox path names a file.
    bool canRunDosbox() const;
    // A SETUP.CFG has been read (completely or not).
    bool canConfigOmf() const;
    // The page can be entered: the setup can run, or there are options to change.
    bool canEnter() const { return (canRunSetup() && canRunDosbox()) || canConfigOmf(); }
    // Why the page cannot be entered and where to set what is missing.
    std::string whatIsMissing() const;
};

// "80%" for game speed 8.
std::string speedText(int32_t speed);
// The power modifier 1 / (2.25 - 0.25 * power) in at most five characters, e.g. "0.444",
// "1.0", "2.0".
std::string powerText(int32_t power);

} // namespace wisp
