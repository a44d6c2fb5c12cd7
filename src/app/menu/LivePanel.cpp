/*
 * Draws what the menu shows while a game runs and handles the button that copies a host's address.
 * Each frame reads the game's status afresh: render() picks the network panel or the plain game
 * panel, and renderTraining() draws the training screen. All of them fall back on
 * renderLinkState() when DOSBox stops responding, and gameStateLine() puts the status into words.
 * What is drawn, clicked and copied about the address goes through addressToGive(), so the three
 * agree. The panel's own memory here is the last address copied.
 */
#include "app/menu/LivePanel.h"

#include "app/NetworkGame.h"
#include "app/menu/MenuContext.h"
#include "app/menu/NetworkPanel.h"
#include "platform/Log.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <string_view>

namespace wisp {

// Only a game that serves has an address to give. A known external address comes first, joined
// with the port as "address:port"; otherwise it is the first entry joinAddresses() makes from the
// host's own addresses. No value means there is nothing to offer, and the button is then neither
// drawn nor clickable.
std::optional<std::string> LivePanel::addressToGive() const {
    const std::optional<IpxTunnel>& tunnel = parts.games.networkGame();
    if (!tunnel || !tunnel->serve) {
        return std::nullopt;
    }
    const std::string port = std::to_string(tunnel->port);
    const NetworkPanelExtras extras = parts.games.networkPanelExtras();
    if (!extras.externalAddress.empty()) {
        return extras.externalAddress + ":" + port;
    }
    const std::vector<std::string> addresses = joinAddresses(parts.games.hostAddresses(), tunnel->port);
    if (addresses.empty()) {
        return std::nullopt;
    }
    return addresses.front();
}

void LivePanel::copyAddress() {
    const std::optional<std::string> address = addressToGive();
    if (!address) {
        return;
    }
    // Remembered only when the clipboard took it, so that "Copied" is not shown after a failed
    // copy.
    if (parts.prompts.copyToClipboard(*address)) {
        writeLog("Copied the address to give: " + *address);
        copied_ = *address;
    }
}

bool LivePanel::clickInGame(WispMenu& menu, int row) {
    // The address is asked for again, because it may have gone since the button was drawn. True
    // means that the click was meant for the button, even if the copy itself failed.
    if (&menu != this || row != copyAddressRow || !addressToGive()) {
        return false;
    }
    copyAddress();
    return true;
}

void LivePanel::render(WispWindow& window, int frame) {
    if (parts.games.networkGame()) {
        renderNetworkPanel(window, parts.fonts, *parts.games.networkGame(), parts.games.hostAddresses(),
                           gameStateLine(), parts.games.networkPanelExtras());
        if (const std::optional<std::string> address = addressToGive()) {
            // At the right of the title; Ctrl+C does the same.
            renderReversed(window, "Copy Address", 604, 36, false, frame, false, copyAddressRow);
            // Compared with the address as it is now: if an external address turns up after a
            // local one was copied, the text goes back to "or Ctrl+C".
            const bool done = copied_ == *address;
            window.showText(reversedText(done ? "Copied" : "or Ctrl+C"),
                            done ? parts.fonts.smallFontYellow : parts.fonts.smallFontGray, 604, 56,
                            TextAlignment::RIGHT);
        }
        // The network panel already has the state line; this adds the line that ends DOSBox.
        if (parts.gameState.status().link == LinkState::NOT_RESPONDING) {
            renderLinkState(window, 36, 290, frame);
        }
    } else {
        renderGamePanel(window, frame);
    }
}

// The first case that holds wins, so the order is the meaning: a silent DOSBox outranks whatever
// was last known of the game, and a game not yet located outranks the questions about its screens.
std::string LivePanel::gameStateLine() const {
    const GameStatus& status = parts.gameState.status();
    if (status.link == LinkState::NOT_RESPONDING) {
        return "DOSBox is not responding";
    }
    if (!status.located) {
        return "Looking for the game in DOSBox's memory";
    }
    if (parts.gameState.matchStarted()) {
        return "Fight!";
    }
    if (parts.gameState.vsScreen()) {
        return "Versus screen";
    }
    return parts.gameState.harSelect() ? "Choosing robots" : "In the game's menus";
}

void LivePanel::renderGamePanel(WispWindow& window, int frame) {
    renderText(window, "One Must Fall 2097", 208, 144, false, frame);
    const MenuFonts& fonts = parts.fonts;
    WispConf& conf = parts.conf;
    // A name that is missing and one that is empty are treated alike.
    auto pilot = [](const std::optional<std::string>& name) {
        return name && !name->empty() ? *name : std::string("the game's own pilot");
    };
    window.showText("Pilot 1  " + pilot(conf.p1Name()), fonts.smallFontSand, 208, 180);
    window.showText("Pilot 2  " + pilot(conf.p2Name()), fonts.smallFontSand, 208, 196);
    window.showText("Enhancement  " + std::to_string(conf.enhancement()), fonts.smallFontSand, 208, 212);
    renderLinkState(window, 208, 236, frame);
}

// Draws one of three things from `y` down: the offer to end DOSBox, the plain state line, or why
// the game was not found. endDosBoxRow is the row number a click on the first one reports, so it
// must differ from copyAddressRow.
void LivePanel::renderLinkState(WispWindow& window, int x, int y, int frame) {
    const GameStatus& status = parts.gameState.status();
    const MenuFonts& fonts = parts.fonts;
    if (status.link == LinkState::NOT_RESPONDING) {
        window.showText("DOSBox is not responding", fonts.smallFontRed, x, y);
        window.showText("It may be paused. Enter or a click here ends it:", fonts.smallFontGray, x, y + 14);
        renderText(window, "End DOSBox", x, y + 30, true, frame, false, endDosBoxRow);
        return;
    }
    if (status.link != LinkState::NOT_FOUND) {
        window.showText(gameStateLine(), fonts.smallFontGray, x, y);
        return;
    }
    window.showText("The game was not found in DOSBox's memory:", fonts.smallFontRed, x, y);
    window.showText("names, colours and training cannot work.", fonts.smallFontRed, x, y + 14);
    // The reason, cut at blanks into lines that fit between `x` and the window's right edge
    // (the small font's letters are about 9 pixels wide on screen).
    const size_t lineChars = static_cast<size_t>(std::max(20, (640 - x - 16) / 9));
    std::string why = status.notFoundWhy;
    int line = 2;
    while (!why.empty() && line < 6) {
        // The search starts at index lineChars, one past the last letter that fits, so a word
        // ending exactly at the edge stays whole. Without a blank to cut at, the line is cut at
        // its full width.
        size_t cut = why.size() <= lineChars ? why.size() : why.rfind(' ', lineChars);
        if (cut == std::string::npos || cut == 0) {
            cut = std::min(lineChars, why.size());
        }
        window.showText(why.substr(0, cut), fonts.smallFontRed, x, y + 14 * line++);
        why.erase(0, std::min(why.size(), cut + 1));
    }
}

void LivePanel::renderTraining(WispWindow& window, int frame) {
    const GameStatus& status = parts.gameState.status();
    const MenuFonts& fonts = parts.fonts;
    TrainingMapping keys = parts.conf.trainingConfig();
    // One line per training action from y 100, 21 apart while they fit: the last line starts
    // no lower than 255, a line and more above the health lines at 276.
    constexpr int top = 100;
    constexpr int lastTop = 255;
    // With 11 actions the step is 155 / 10 = 15 and the last line starts at 250; with 8 it would
    // be 22 and is held to 21. The inner max avoids dividing by zero when there is a single
    // action.
    const int step =
        std::min(21, (lastTop - top) / std::max(1, static_cast<int>(trainingActions.size()) - 1));
    int y = top;
    for (const TrainingActionRow& row : trainingActions) {
        InputBinding binding = keys.get(row.action);
        // The action's number is its bit in trainingOn; the shift binds tighter than the &. An
        // action without a label for "on" keeps its usual one.
        const bool on = (status.trainingOn >> static_cast<unsigned>(row.action) & 1U) != 0;
        std::string_view label = on && !row.panelLabelOn.empty() ? row.panelLabelOn : row.panelLabel;
        renderText(window, binding.name && !binding.name->empty() ? *binding.name : std::string("?"), 120, y,
                   false, frame);
        renderText(window, std::string(label), 280, y, false, frame);
        y += step;
    }

    // The slots: the current one in brackets, a filled one by its number, an empty one by a dot.
    std::string slots = "Slot " + std::to_string(status.currentSlot + 1) + "   ";
    for (int slot = 0; slot < 8; ++slot) {
        bool filled = (status.filledSlots >> slot & 1U) != 0;
        std::string mark = filled ? std::to_string(slot + 1) : std::string(".");
        // Each mark is three characters long with or without brackets. With slots 0 and 2 filled
        // and 2 current, the marks begin " 1  . [3]"; slots count from 0 inside and from 1 on
        // screen.
        slots += slot == status.currentSlot ? "[" + mark + "]" : " " + mark + " ";
    }
    // Any other mode, an empty one included, reads as "once".
    const char* mode = status.playbackMode == "repeat"   ? "repeat until stopped"
                       : status.playbackMode == "random" ? "a random slot each time"
                                                         : "once";
    window.showText(slots + "   Playback " + mode, fonts.smallFontSand, 120, 56);
    window.showText(status.keepHealth ? "Health kept full" : "Health not kept full", fonts.smallFontSand, 120,
                    70);
    if (!status.slotProblem.empty()) {
        window.showText(status.slotProblem, fonts.smallFontRed, 300, 70);
    }

    // Tenths are cut, not rounded: 12380 ms gives 12 and 380 / 100 = 3, so "12.3 s".
    auto seconds = [](int64_t millis) {
        return std::to_string(millis / 1000) + "." + std::to_string(millis % 1000 / 100) + " s";
    };
    std::string dummy;
    // Recording is tested before playing, and both before a finished recording, because
    // recordedInputs can be above zero in all three cases.
    if (status.recording) {
        dummy = "Recording the dummy  " + std::to_string(status.recordedInputs) + " inputs";
    } else if (status.playing) {
        dummy = "Dummy playing slot " + std::to_string(status.playingSlot + 1) + "  input " +
                std::to_string(status.playbackPosition) + " of " + std::to_string(status.recordedInputs);
    } else if (status.recordedInputs > 0) {
        dummy = "Dummy recording ready  " + std::to_string(status.recordedInputs) + " inputs  " +
                seconds(status.recordingMillis);
    } else {
        dummy = "Nothing recorded for the dummy yet";
    }
    window.showText(dummy, status.recording ? fonts.smallFontRed : fonts.smallFontYellow, 120, 40);

    // Each player's last inputs, newest first ("+": still held, else frames held).
    const InputDisplay& inputs = parts.input.display();
    // Drawn ahead of the early return below, so the inputs show outside a match too.
    window.showText("Inputs 1  " + inputs.line(0), fonts.smallFontSand, 120, 330);
    window.showText("Inputs 2  " + inputs.line(1), fonts.smallFontSand, 120, 346);

    // Health and stun are shown only for a located game with a match running and DOSBox answering;
    // otherwise the link state takes their place at y 276.
    if (!status.located || !status.matchRunning || status.link == LinkState::NOT_RESPONDING) {
        renderLinkState(window, 120, 276, frame);
        return;
    }
    for (size_t i = 0; i < status.fighters.size(); ++i) {
        const FighterStatus& f = status.fighters[i];
        window.showText("Player " + std::to_string(i + 1) + "  Health " + std::to_string(f.hp) + " of " +
                            std::to_string(f.hpMax) + "   Stun " + std::to_string(f.stun),
                        fonts.smallFontSand, 120, 276 + 16 * static_cast<int>(i));
    }
}

} // namespace wisp
