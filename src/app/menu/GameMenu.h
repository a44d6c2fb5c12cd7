#pragma once

#include "app/menu/PilotKeyboard.h"
#include "app/menu/WispMenu.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// The Play tab: the three ways to start the game, the enhancement level and the pilots'
// names and colours. While a game it started runs, it shows a live panel of the game.
class GameMenu : public WispMenu {
public:
    enum class State { MENU, GAME, TRAINING };

    // Number of items in the list.
    static constexpr int itemCount = 10;
    // The row of the panel's "End DOSBox", offered while DOSBox is not responding.
    static constexpr int endDosBoxRow = 100;
    // The row of the host panel's "Copy Address".
    static constexpr int copyAddressRow = 101;

    explicit GameMenu(MenuContext& parts) : WispMenu(parts), keyboard_(parts) {}

    void render(WispWindow& window, int frame) override;
    void reset() override;

    // Runs the highlighted item. A start that throws leaves the state at MENU.
    void select() override;
    // On a pilot name's line: the on-screen keyboard opens for it. Returns whether it did.
    bool openPilotKeyboard();
    PilotKeyboard& pilotKeyboard() { return keyboard_; }
    // The Play list, or the pad's keyboard for a pilot's name while it is open.
    bool shows(const WispMenu& menu) const override {
        return keyboard_.isOpen() ? &menu == &keyboard_ : &menu == this && currentState_ == State::MENU;
    }
    bool pointAtLine(WispMenu& menu, int row) override { return shows(menu) && menu.pointAt(row); }
    // While hosting a network game: the address the other player should join at (the
    // router's outside address when UPnP gave one) goes to the clipboard, and the panel
    // says "Copied". Nothing otherwise.
    void copyAddress();
    // The address copyAddress copies, or nothing while no network game is hosted.
    std::optional<std::string> addressToGive() const;
    // The "Copy Address" line of the host's panel.
    bool clickInGame(WispMenu& menu, int row) override;
    // A game started from this menu has ended: the menu takes input again, its selection on
    // the line that started the game.
    void gameEnd();
    bool pointAt(int row) override {
        if (row == endDosBoxRow) {
            return currentState_ != State::MENU;
        }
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

    // The help line of an item (two lines for the pilot items).
    std::string helpText(int item);
    // For an item that opens a box of the desktop, which a pad cannot work: what it needs.
    static const char* keyboardNote(int item);

private:
    void step(int direction);
    // The player's three colours as small squares after the colour line of the help text.
    void renderSwatches(WispWindow& window, const std::vector<std::string>& colors);
    // The texture of a square of `color`, made once per colour.
    int swatchTexture(WispWindow& window, const std::array<uint8_t, 3>& color);
    // While the game runs: the pilots and enhancement in play, or in training the bound
    // keys, the dummy's recording and both fighters' health and stun read from the game.
    void renderGamePanel(WispWindow& window, int frame);
    void renderTrainingPanel(WispWindow& window, int frame);
    std::string gameStateLine() const;
    // The game state, or in red why the game's memory was not found or that DOSBox is not
    // responding (then with "End DOSBox" under it).
    void renderLinkState(WispWindow& window, int x, int y, int frame);

    State currentState_ = State::MENU;
    int selectedIndex_ = 0;
    // The address last put on the clipboard in this game, for "Copied".
    std::string copied_;
    std::map<std::array<uint8_t, 3>, int> swatches_;
    PilotKeyboard keyboard_;
};

} // namespace wisp
