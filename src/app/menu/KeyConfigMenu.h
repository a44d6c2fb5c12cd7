#pragma once

#include "app/menu/WispMenu.h"

#include <string_view>

namespace wisp {

class ControlMapping;
class TrainingMapping;

// The Controls tab: the bindings of both players and of the training mode. Selecting a row
// turns its value into a red "?", and the very next press of anything becomes that row's
// binding, Escape and Enter included. Bindings go straight into the settings.
class KeyConfigMenu : public WispMenu {
public:
    enum class KeyConfigState { MENU, CONFIGURE, AWAIT, TRAININGCONFIG, TRAININGAWAIT };

    explicit KeyConfigMenu(MenuContext& parts) : WispMenu(parts) {}

    // While a row waits for its new binding, takes the press as that binding; otherwise
    // moves through the menu.
    void handleInput(const InputBinding& input) override;
    void up() override { --selectedIndex_; }
    void down() override { ++selectedIndex_; }
    void render(WispWindow& window, int frame) override;
    void reset() override;

    // Opens the highlighted binding set; false for the "Set Controllers" entry.
    bool startConfig();

    KeyConfigState currentState() const { return currentState_; }
    int selectedIndex() const { return selectedIndex_; }
    int configKey() const { return configKey_; }

    // The binding a capture stores first and shows until the press arrives.
    static InputBinding placeholder();

    // A row of the shown list, unless a binding is being waited for.
    bool pointAt(int row) override;
    bool waitsForAnyInput() const override;

private:
    void select() override;
    void cancel() override;
    ControlMapping currentConfig();
    // Stores `binding` under the row's name; rows outside the set store nothing.
    void storePlayerBinding(int row, const InputBinding& binding);
    void storeTrainingBinding(int row, const InputBinding& binding);
    void renderBindings(WispWindow& window, int frame, bool training);

    KeyConfigState currentState_ = KeyConfigState::MENU;
    // Which player's set is open: 1 or 2.
    int currentPlayer_ = 1;
    int selectedIndex_ = 0;
    // The entry of the first list a binding set was opened from.
    int listIndex_ = 0;
    int configKey_ = 0;
};

} // namespace wisp
