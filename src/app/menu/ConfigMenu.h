#pragma once

#include "app/menu/DosBoxSettingsPage.h"
#include "app/menu/GameSettingsPage.h"
#include "app/menu/ProgramSettingsPage.h"
#include "app/menu/WispMenu.h"

#include <cstdint>
#include <vector>

namespace wisp {

// The Settings tab: three categories (the program's settings, the game's SETUP.CFG options
// with the game's setup program, DOSBox settings), each a page of settings that show their
// value and change it when selected. Every list, the categories too, is a table of rows
// drawn, counted and run by the same few lines here.
class ConfigMenu : public WispMenu {
public:
    enum class State { MENU, WISPCONF, OMFCONF, DOSBOXCONF };

    explicit ConfigMenu(MenuContext& parts);

    void render(WispWindow& window, int frame) override;
    void reset() override { selectedIndex_ = 0; }

    // Enters the highlighted category; false (nothing changes) when it cannot be entered.
    bool startConfig();
    bool pointAt(int row) override {
        selectedIndex_ = row;
        return true;
    }
    void up() override { --selectedIndex_; }
    void down() override { ++selectedIndex_; }
    void select() override;
    // Back to the category list, on the category that was open.
    void cancel() override;

    State currentState() const { return currentState_; }
    int32_t selectedIndex() const { return selectedIndex_; }

private:
    // The rows shown now: the categories, or the open page's.
    const std::vector<SettingsRow>& shownRows() const;
    SettingsPage* openPage();
    void drawRow(WispWindow& window, const SettingsRow& row, int index, int frame);

    ProgramSettingsPage programPage_;
    GameSettingsPage gamePage_;
    DosBoxSettingsPage dosBoxPage_;
    // The categories; entering one opens its page and sets the state.
    struct Category {
        State state;
        SettingsPage* page;
    };
    std::vector<Category> categories_;
    std::vector<SettingsRow> categoryRows_;
    State currentState_ = State::MENU;
    int32_t selectedIndex_ = 0;
    // The category entered last.
    int32_t category_ = 0;
};

} // namespace wisp
