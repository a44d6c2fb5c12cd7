#pragma once

#include "app/menu/SettingsPage.h"

namespace wisp {

// "Wisp Project Settings": where DOSBox and the game are, controllers, replays, attract mode,
// full screen and scaling.
class ProgramSettingsPage : public SettingsPage {
public:
    explicit ProgramSettingsPage(MenuContext& parts);
    // Runs the row, then checks the settings again for the list of problems.
    void select(int row) override;

private:
    void chooseDosBox();
    void chooseGameFolder();
};

} // namespace wisp
