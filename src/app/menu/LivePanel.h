#pragma once

#include "app/menu/WispMenu.h"

#include <optional>
#include <string>

namespace wisp {

// What the Play tab shows while a game it started runs: the pilots and enhancement in play;
// in training the bound keys, the dummy's recording and both fighters' health and stun read
// from the game; in a network game the network panel with the host's "Copy Address". Below
// them, in red, why the game's memory was not found, or that DOSBox is not responding with
// "End DOSBox" under it.
class LivePanel : public WispMenu {
public:
    // The row of "End DOSBox", offered while DOSBox is not responding.
    static constexpr int endDosBoxRow = 100;
    // The row of the host panel's "Copy Address".
    static constexpr int copyAddressRow = 101;

    explicit LivePanel(MenuContext& parts) : WispMenu(parts) {}

    // The panel of a game or of a network game.
    void render(WispWindow& window, int frame) override;
    // The panel of the training mode.
    void renderTraining(WispWindow& window, int frame);
    // A game has ended: "Copied" is forgotten.
    void reset() override { copied_.clear(); }

    // While hosting a network game: the address the other player should join at (the
    // router's outside address when UPnP gave one) goes to the clipboard, and the panel
    // says "Copied". Nothing otherwise.
    void copyAddress();
    // The address copyAddress copies, or nothing while no network game is hosted.
    std::optional<std::string> addressToGive() const;
    // The "Copy Address" line of the host's panel.
    bool clickInGame(WispMenu& menu, int row) override;

private:
    void renderGamePanel(WispWindow& window, int frame);
    std::string gameStateLine() const;
    // The game state, or in red why the game's memory was not found or that DOSBox is not
    // responding (then with "End DOSBox" under it).
    void renderLinkState(WispWindow& window, int x, int y, int frame);

    // The address last put on the clipboard in this game, for "Copied".
    std::string copied_;
};

} // namespace wisp
