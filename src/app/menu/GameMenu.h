#pragma once

#include "app/menu/WispMenu.h"

#include <string>

namespace wisp {

// The Play tab: the three ways to start the game, the enhancement level and the pilots'
// names and colours. While a game it started runs, it shows the game's title, or in
// training the reset keys.
class GameMenu : public WispMenu {
public:
    enum class State { MENU, GAME, TRAINING };

    // Number of items in the list.
    static constexpr int itemCount = 8;

    explicit GameMenu(WispProject& project) : WispMenu(project) {}

    void menuInput(MenuInput menuInput, const ButtonMap& input) override;
    void render(WispWindow& window, int frame) override;
    void reset() override;

    // Runs the highlighted item. A start that throws leaves the state at MENU.
    void select();
    // Move the highlight; the next render brings it back into the list.
    void up() { --selectedIndex_; }
    void down() { ++selectedIndex_; }

    State currentState() const { return currentState_; }
    int selectedIndex() const { return selectedIndex_; }

    // The help line of an item (two lines for the pilot items).
    std::string helpText(int item);

private:
    State currentState_ = State::MENU;
    int selectedIndex_ = 0;
};

} // namespace wisp
