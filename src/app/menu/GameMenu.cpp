#include "app/menu/GameMenu.h"

#include "app/NetworkGame.h"
#include "app/menu/MenuContext.h"
#include "app/menu/NetworkPanel.h"
#include "gamedata/OmfFont.h"
#include "platform/Log.h"
#include "platform/PlainText.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace wisp {

namespace {

struct Item {
    const char* label;
    int x;
    int y;
};

constexpr std::array<Item, GameMenu::itemCount> items = {{
    {"Two Player Versus", 36, 40},
    {"Training Mode", 36, 66},
    {"Normal Start", 36, 92},
    {"Enhancement", 36, 144},
    {"Pilot 1 Name", 36, 170},
    {"Pilot 2 Name", 360, 170},
    {"Pilot 1 Color", 36, 196},
    {"Pilot 2 Color", 360, 196},
    {"Host Network Game", 36, 118},
    {"Join Network Game", 360, 118},
}};

constexpr int enhancementItem = 3;
// The row under which the host panel's "Copy Address" line is known to the pointer.
constexpr int p1ColorItem = 6;
constexpr int p2ColorItem = 7;

// A colour square: 6 by 6 image pixels with a light grey edge, so that black shows too.
constexpr int swatchSize = 6;
constexpr std::array<uint8_t, 3> swatchEdge = {0xC0, 0xC0, 0xC0};

// Window pixels `text` takes in `font` (one line).
int textWidth(const OmfFont* font, std::string_view text) {
    int width = 0;
    if (font == nullptr) {
        return static_cast<int>(text.size()) * 9;
    }
    for (size_t pos = 0; pos < text.size();) {
        const OmfFont::GlyphRun run = font->glyphsFor(nextCodePoint(text, pos));
        for (size_t i = 0; i < run.count; ++i) {
            width += run.glyphs[i].w;
        }
    }
    return width * WispMenu::scale;
}

// The items in the order their lines are drawn: the network row stands between the starts
// and the enhancement.
constexpr std::array<int, GameMenu::itemCount> visitOrder = {0, 1, 2, 8, 9, 3, 4, 5, 6, 7};

// The three colours of a player as text, e.g. "FF8000, game's own, 0000FF": a colour never
// chosen is the game's own.
std::string colorsLine(const std::vector<std::string>& colors) {
    if (std::all_of(colors.begin(), colors.end(), [](const std::string& c) { return isUnsetColor(c); })) {
        return "The game's own colours";
    }
    std::string line;
    for (size_t i = 0; i < colors.size() && i < 3; ++i) {
        if (i > 0) {
            line += ", ";
        }
        line += isUnsetColor(colors[i]) ? std::string("game's own") : colors[i];
    }
    return line;
}

} // namespace

void GameMenu::hostNetworkGame(std::optional<uint16_t> port) {
    if (parts.games.startNetworkHost(port)) {
        currentState_ = State::GAME;
    }
}

void GameMenu::joinNetworkGame(std::optional<std::string> address) {
    if (parts.games.startNetworkJoin(std::move(address))) {
        currentState_ = State::GAME;
    }
}

void GameMenu::step(int direction) {
    const auto place = std::find(visitOrder.begin(), visitOrder.end(), selectedIndex_);
    const int count = static_cast<int>(visitOrder.size());
    int next = 0;
    if (place != visitOrder.end()) {
        next = (static_cast<int>(place - visitOrder.begin()) + direction + count) % count;
    }
    selectedIndex_ = visitOrder[static_cast<size_t>(next)];
}

int GameMenu::swatchTexture(WispWindow& window, const std::array<uint8_t, 3>& color) {
    if (auto found = swatches_.find(color); found != swatches_.end()) {
        return found->second;
    }
    std::vector<uint8_t> rgba;
    rgba.reserve(swatchSize * swatchSize * 4);
    for (int y = 0; y < swatchSize; ++y) {
        for (int x = 0; x < swatchSize; ++x) {
            const bool edge = x == 0 || y == 0 || x == swatchSize - 1 || y == swatchSize - 1;
            const std::array<uint8_t, 3>& c = edge ? swatchEdge : color;
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 0xFF});
        }
    }
    const int texture = window.loadTextureFromRaster(rgba, swatchSize, swatchSize);
    swatches_.emplace(color, texture);
    return texture;
}

void GameMenu::renderSwatches(WispWindow& window, const std::vector<std::string>& colors) {
    const OmfFont* font = parts.fonts.smallFont();
    const int lineHeight = font != nullptr ? (font->getGlyph('0').h + 1) * scale : 14;
    int x = hintCoordX + textWidth(font, colorsLine(colors)) + 4 * scale;
    // The squares stand on the colour line, their middle at the middle of the letters.
    const int y = hintCoordY + lineHeight + (lineHeight - scale - swatchSize * scale) / 2;
    for (size_t i = 0; i < colors.size() && i < 3; ++i) {
        if (isUnsetColor(colors[i])) {
            // The game's own colour is not known here: no square that would look chosen.
            continue;
        }
        const int texture = swatchTexture(window, stringToColor(colors[i]));
        if (texture >= 0) {
            window.showImage(texture, x, y);
        }
        x += (swatchSize + 2) * scale;
    }
}

void GameMenu::reset() {
    currentState_ = State::MENU;
    selectedIndex_ = 0;
    keyboard_.reset();
}

void GameMenu::gameEnd() {
    currentState_ = State::MENU;
    keyboard_.reset();
    copied_.clear();
}

std::optional<std::string> GameMenu::addressToGive() const {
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

void GameMenu::copyAddress() {
    const std::optional<std::string> address = addressToGive();
    if (!address) {
        return;
    }
    if (parts.prompts.copyToClipboard(*address)) {
        writeLog("Copied the address to give: " + *address);
        copied_ = *address;
    }
}

bool GameMenu::clickInGame(WispMenu& menu, int row) {
    if (&menu != this || row != copyAddressRow || currentState_ != State::GAME || !addressToGive()) {
        return false;
    }
    copyAddress();
    return true;
}

bool GameMenu::openPilotKeyboard() {
    if (currentState_ != State::MENU || (selectedIndex_ != 4 && selectedIndex_ != 5)) {
        return false;
    }
    const int player = selectedIndex_ - 4;
    keyboard_.open(player, (player == 0 ? parts.conf.p1Name() : parts.conf.p2Name()).value_or(""));
    return true;
}

void GameMenu::select() {
    WispConf& conf = parts.conf;
    switch (selectedIndex_) {
    case 0:
        parts.games.startVs();
        currentState_ = State::GAME;
        break;
    case 1:
        parts.games.startTraining();
        currentState_ = State::TRAINING;
        break;
    case 2:
        parts.games.startNormal();
        currentState_ = State::GAME;
        break;
    case 3:
        conf.setEnhancement(conf.enhancement() >= WispConf::maxEnhancement ? 0 : conf.enhancement() + 1);
        currentState_ = State::MENU;
        break;
    case 4:
        parts.prompts.askP1PilotName();
        currentState_ = State::MENU;
        break;
    case 5:
        parts.prompts.askP2PilotName();
        currentState_ = State::MENU;
        break;
    case 6:
        parts.prompts.askP1PilotColor();
        currentState_ = State::MENU;
        break;
    case 7:
        parts.prompts.askP2PilotColor();
        currentState_ = State::MENU;
        break;
    case 8:
        hostNetworkGame();
        break;
    case 9:
        joinNetworkGame();
        break;
    default:
        // Moved past either end and not drawn since: nothing is highlighted.
        break;
    }
}

const char* GameMenu::keyboardNote(int item) {
    switch (item) {
    case 4:
    case 5:
        return "With a keyboard in a box of the desktop; a pad's Select opens a keyboard here.";
    case 6:
    case 7:
        return "The colours are chosen in a box of the desktop: this needs a mouse or keyboard.";
    case 9:
        return "The address is typed in a box of the desktop: this needs a keyboard.";
    default:
        return nullptr;
    }
}

std::string GameMenu::helpText(int item) {
    WispConf& conf = parts.conf;
    switch (item) {
    case 0:
        return "Fight against another player!";
    case 1:
        return "Start two player mode with helpful features enabled.";
    case 2:
        return "Start the game normally, you will be taken to the normal game menu.";
    case 3:
        return "Enable enhancements, some robots benefit more than others!";
    case 4:
        return "Set P1 Pilot Name     Leave Blank For Defaults\n" + conf.p1Name().value_or("");
    case 5:
        return "Set P2 Pilot Name     Leave Blank For Defaults\n" + conf.p2Name().value_or("");
    case 6:
        return "Set P1 Pilot Color    Leave Blank For Defaults\n" + colorsLine(conf.p1Colors());
    case 7:
        return "Set P2 Pilot Color    Leave Blank For Defaults\n" + colorsLine(conf.p2Colors());
    case 8:
        return "Host a game over the network on UDP port " +
               std::to_string(parts.extra.get(networkPortSetting)) + ".\nYour opponent joins it.";
    case 9:
        return "Join a game that another player hosts over the network.\nYou will be asked for the address.";
    default:
        return "";
    }
}

void GameMenu::render(WispWindow& window, int frame) {
    if (selectedIndex_ < 0) {
        selectedIndex_ = itemCount - 1;
    } else if (selectedIndex_ >= itemCount) {
        selectedIndex_ = 0;
    }

    switch (currentState_) {
    case State::MENU:
        if (keyboard_.isOpen()) {
            keyboard_.render(window, frame);
            break;
        }
        for (int i = 0; i < itemCount; ++i) {
            const Item& item = items[static_cast<size_t>(i)];
            renderText(window, item.label, item.x, item.y, selectedIndex_ == i, frame, false, i);
        }
        renderText(window, std::to_string(parts.conf.enhancement()), 360, 144,
                   selectedIndex_ == enhancementItem, frame, false, enhancementItem);
        showHint(window, helpText(selectedIndex_), parts.fonts.smallFont_gray);
        if (selectedIndex_ == p1ColorItem || selectedIndex_ == p2ColorItem) {
            renderSwatches(window,
                           selectedIndex_ == p1ColorItem ? parts.conf.p1Colors() : parts.conf.p2Colors());
        }
        // What a pad cannot do here, for a pad's player only.
        if (const char* note = keyboardNote(selectedIndex_); note != nullptr && padInUse()) {
            showHint(window, note, parts.fonts.smallFont_yellow, hintCoordY + 32);
        }
        break;
    case State::GAME:
        if (parts.games.networkGame()) {
            renderNetworkPanel(window, parts.fonts, *parts.games.networkGame(), parts.games.hostAddresses(),
                               gameStateLine(), parts.games.networkPanelExtras());
            if (const std::optional<std::string> address = addressToGive()) {
                // At the right of the title; Ctrl+C does the same.
                renderReversed(window, "Copy Address", 604, 36, false, frame, false, copyAddressRow);
                const bool done = copied_ == *address;
                window.showText(reversedText(done ? "Copied" : "or Ctrl+C"),
                                done ? parts.fonts.smallFont_yellow : parts.fonts.smallFont_gray, 604, 56,
                                TextAlignment::RIGHT);
            }
            if (parts.gameState.status().link == LinkState::NOT_RESPONDING) {
                renderLinkState(window, 36, 290, frame);
            }
        } else {
            renderGamePanel(window, frame);
        }
        break;
    case State::TRAINING:
        renderTrainingPanel(window, frame);
        break;
    }
}

std::string GameMenu::gameStateLine() const {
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

void GameMenu::renderGamePanel(WispWindow& window, int frame) {
    renderText(window, "One Must Fall 2097", 208, 144, false, frame);
    const MenuFonts& fonts = parts.fonts;
    WispConf& conf = parts.conf;
    auto pilot = [](const std::optional<std::string>& name) {
        return name && !name->empty() ? *name : std::string("the game's own pilot");
    };
    window.showText("Pilot 1  " + pilot(conf.p1Name()), fonts.smallFont_sand, 208, 180);
    window.showText("Pilot 2  " + pilot(conf.p2Name()), fonts.smallFont_sand, 208, 196);
    window.showText("Enhancement  " + std::to_string(conf.enhancement()), fonts.smallFont_sand, 208, 212);
    renderLinkState(window, 208, 236, frame);
}

void GameMenu::renderLinkState(WispWindow& window, int x, int y, int frame) {
    const GameStatus& status = parts.gameState.status();
    const MenuFonts& fonts = parts.fonts;
    if (status.link == LinkState::NOT_RESPONDING) {
        window.showText("DOSBox is not responding", fonts.smallFont_red, x, y);
        window.showText("It may be paused. Enter or a click here ends it:", fonts.smallFont_gray, x, y + 14);
        renderText(window, "End DOSBox", x, y + 30, true, frame, false, endDosBoxRow);
        return;
    }
    if (status.link != LinkState::NOT_FOUND) {
        window.showText(gameStateLine(), fonts.smallFont_gray, x, y);
        return;
    }
    window.showText("The game was not found in DOSBox's memory:", fonts.smallFont_red, x, y);
    window.showText("names, colours and training cannot work.", fonts.smallFont_red, x, y + 14);
    // The reason, cut at blanks into lines that fit between `x` and the window's right edge
    // (the small font's letters are about 9 pixels wide on screen).
    const size_t kLine = static_cast<size_t>(std::max(20, (640 - x - 16) / 9));
    std::string why = status.notFoundWhy;
    int line = 2;
    while (!why.empty() && line < 6) {
        size_t cut = why.size() <= kLine ? why.size() : why.rfind(' ', kLine);
        if (cut == std::string::npos || cut == 0) {
            cut = std::min(kLine, why.size());
        }
        window.showText(why.substr(0, cut), fonts.smallFont_red, x, y + 14 * line++);
        why.erase(0, std::min(why.size(), cut + 1));
    }
}

void GameMenu::renderTrainingPanel(WispWindow& window, int frame) {
    const GameStatus& status = parts.gameState.status();
    const MenuFonts& fonts = parts.fonts;
    TrainingMapping keys = parts.conf.trainingConfig();
    // One line per training action from y 100, 21 apart while they fit: the last line starts
    // no lower than 255, a line and more above the health lines at 276.
    constexpr int kTop = 100;
    constexpr int kLastTop = 255;
    const int step =
        std::min(21, (kLastTop - kTop) / std::max(1, static_cast<int>(trainingActions.size()) - 1));
    int y = kTop;
    for (const TrainingActionRow& row : trainingActions) {
        InputBinding binding = keys.get(row.action);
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
        slots += slot == status.currentSlot ? "[" + mark + "]" : " " + mark + " ";
    }
    const char* mode = status.playbackMode == "repeat"   ? "repeat until stopped"
                       : status.playbackMode == "random" ? "a random slot each time"
                                                         : "once";
    window.showText(slots + "   Playback " + mode, fonts.smallFont_sand, 120, 56);
    window.showText(status.keepHealth ? "Health kept full" : "Health not kept full", fonts.smallFont_sand,
                    120, 70);
    if (!status.slotProblem.empty()) {
        window.showText(status.slotProblem, fonts.smallFont_red, 300, 70);
    }

    auto seconds = [](int64_t millis) {
        return std::to_string(millis / 1000) + "." + std::to_string(millis % 1000 / 100) + " s";
    };
    std::string dummy;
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
    window.showText(dummy, status.recording ? fonts.smallFont_red : fonts.smallFont_yellow, 120, 40);

    // Each player's last inputs, newest first ("+": still held, else frames held).
    const InputDisplay& inputs = parts.input.display();
    window.showText("Inputs 1  " + inputs.line(0), fonts.smallFont_sand, 120, 330);
    window.showText("Inputs 2  " + inputs.line(1), fonts.smallFont_sand, 120, 346);

    if (!status.located || !status.matchRunning || status.link == LinkState::NOT_RESPONDING) {
        renderLinkState(window, 120, 276, frame);
        return;
    }
    for (size_t i = 0; i < status.fighters.size(); ++i) {
        const FighterStatus& f = status.fighters[i];
        window.showText("Player " + std::to_string(i + 1) + "  Health " + std::to_string(f.hp) + " of " +
                            std::to_string(f.hpMax) + "   Stun " + std::to_string(f.stun),
                        fonts.smallFont_sand, 120, 276 + 16 * static_cast<int>(i));
    }
}

} // namespace wisp
