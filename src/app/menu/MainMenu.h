#pragma once

#include "settings/ButtonMap.h"

namespace wisp {

class WispProject;
class WispWindow;

// The one screen of the program: a row of tabs and the chosen tab's sub-menu.
class MainMenu {
public:
    explicit MainMenu(WispProject& project);
    ~MainMenu();

    void handleInput(const ButtonMap& input);
    void render(WispWindow& window, int frame);
    void gameEnd();
    void reset();

private:
    WispProject& project_;
};

} // namespace wisp
