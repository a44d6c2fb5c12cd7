#pragma once

#include "app/menu/LivePanel.h"
#include "app/menu/PilotKeyboard.h"
#include "app/menu/WispMenu.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// The Play tab: the three ways to start the game, the network games, the enhancement level
// and the pilots' names and colours. While a game it started runs, it shows the game's live
// panel instead.
class GameMenu : public WispMenu {
public:
    enum class State { MENU, GAME, TRAINING };

    explicit GameMenu(MenuContext& parts) : WispMenu(parts), keyboard_(parts), panel_(parts) {}

    void render(WispWindow& window, int frame) override;
    void reset() override;

    // Runs the highlighted item. A start that throws leaves the state at MENU.
    void select() override;
    // On a pilot name's line: the on-screen keyboard opens for it. Returns whether it did.
    bool openPilotKeyboard();
    PilotKeyboard& pilotKeyboard() { return keyboard_; }
    LivePanel& livePanel() { return panel_; }
    // The Play list, or the pad's keyboard for a pilot's name while it is open.
    bool shows(const WispMenu& menu) const override {
        return keyboard_.isOpen() ? &menu == &keyboard_ : &menu == this && currentState_ == State::MENU;
    }
    bool pointAtLine(WispMenu& menu, int row) override { return shows(menu) && menu.pointAt(row); }
    // A line of the live panel of a game (not of training).
    bool clickInGame(WispMenu& menu, int row) override {
        return currentState_ == State::GAME && panel_.clickInGame(menu, row);
    }
    // A game started from this menu has ended: the menu takes input again, its selection on
    // the line that started the game.
    void gameEnd();
    bool pointAt(int row) override {
        if (currentState_ != State::MENU || keyboard_.isOpen()) {
            return false;
        }
        selectedIndex_ = row;
        return true;
    }
    // Move the highlight to the line drawn before or after it (row by row, left to right),
    // round from either end.
    void up() override { step(-1); }
    void down() override { step(1); }

    // The network items, also reached from the command line: host on `port` (else the
    // setting), join `address` (else asked). The state becomes GAME when DOSBox started.
    void hostNetworkGame(std::optional<uint16_t> port = std::nullopt);
    void joinNetworkGame(std::optional<std::string> address = std::nullopt);

    State currentState() const { return currentState_; }
    int selectedIndex() const { return selectedIndex_; }

    // Number of items in the list.
    static int itemCount();

private:
    // One line of the Play list; its row is its place in the table. Its label and where it
    // stands, what Select does there and its help line, where "{}" stands for the `detail`
    // (the setting as it is now). Optionally: a value drawn on the same line in the right
    // column, what a pad's player must know about a box of the desktop the line opens, and
    // the pilot (1 or 2) whose name or colours it sets.
    struct Row {
        std::string_view label{};
        int x = 0;
        int y = 0;
        void (*run)(GameMenu& menu) = nullptr;
        std::string_view help{};
        std::string (*detail)(const GameMenu& menu) = nullptr;
        std::string (*value)(const GameMenu& menu) = nullptr;
        std::string_view keyboardNote{};
        int nameOf = 0;
        int colorsOf = 0;
    };
    static const std::vector<Row>& rows();
    // The rows in the order their lines are drawn: top to bottom, left to right.
    static const std::vector<int>& visitOrder();

    void step(int direction);
    // The row's help line with its detail in place.
    std::string helpText(const Row& row) const;
    // The player's three colours as small squares after the colour line of the help text.
    void renderSwatches(WispWindow& window, const std::vector<std::string>& colors);
    // The texture of a square of `color`, made once per colour.
    int swatchTexture(WispWindow& window, const std::array<uint8_t, 3>& color);

    State currentState_ = State::MENU;
    int selectedIndex_ = 0;
    std::map<std::array<uint8_t, 3>, int> swatches_;
    PilotKeyboard keyboard_;
    LivePanel panel_;
};

} // namespace wisp
