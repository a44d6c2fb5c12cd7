#pragma once

#include "app/menu/WispMenu.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace wisp {

// The Settings tab: three categories (the program's settings, the game's SETUP.CFG options
// with the game's setup program, DOSBox settings), each a list of items that show their
// value and change it when selected. Changes stay in memory until they are saved or
// written before a start.
class ConfigMenu : public WispMenu {
public:
    enum class State { MENU, WISPCONF, OMFCONF, DOSBOXCONF };

    explicit ConfigMenu(MenuContext& parts) : WispMenu(parts) {}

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

    // SETUP.EXE is in the game folder.
    bool canRunSetup();
    // The DOSBox path names a file.
    bool canRunDosbox();
    // A SETUP.CFG has been read (completely or not).
    bool canConfigOmf();

    State currentState() const { return currentState_; }
    int32_t selectedIndex() const { return selectedIndex_; }

private:
    int rowCount() const;
    // Why "OMF2097 Settings" cannot be entered and where to set what is missing.
    std::string gameSettingsMissing();
    void selectWispConf();
    void selectOmfConf();
    void selectDosboxConf();
    // Stores a dialog's answer with `store`: nothing happens when no dialog appeared; a
    // cancel stores the empty text only when `cancelClears`; a path that does not exist is
    // refused with a message. Returns whether anything was stored.
    static bool acceptChosenPath(const std::optional<std::string>& answer, bool cancelClears,
                                 const std::function<void(std::string)>& store);
    void renderCategories(WispWindow& window, int frame);
    void renderWispConf(WispWindow& window, int frame);
    void renderOmfConf(WispWindow& window, int frame);
    void renderDosboxConf(WispWindow& window, int frame);
    void drawLabel(WispWindow& window, const char* label, int row, int y, int frame, bool red = false);
    void drawValue(WispWindow& window, const std::string& value, int row, int y, int frame);
    void drawPath(WispWindow& window, const std::string& path, int y);
    void drawHelp(WispWindow& window, const std::string& help);

    State currentState_ = State::MENU;
    int32_t selectedIndex_ = 0;
    // The category entered last.
    int32_t category_ = 0;
};

// "80%" for game speed 8.
std::string speedText(int32_t speed);
// The power modifier 1 / (2.25 - 0.25 * power) in at most five characters, e.g. "0.444",
// "1.0", "2.0".
std::string powerText(int32_t power);

} // namespace wisp
