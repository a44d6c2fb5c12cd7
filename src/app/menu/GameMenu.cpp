/*
 * Draws the lines that start games and set up pilots, and carries them out from one static table
 * of rows. selectedIndex_ is a place in that table; step moves it in the order seen on screen,
 * select runs the row's action, and render draws by currentState_. Starting a game switches the
 * state so that the panel is drawn instead, and gameEnd brings the lines back. The index may lie
 * outside the table until render wraps it, so whoever uses it earlier checks its range.
 */
#include "app/menu/GameMenu.h"

#include "app/menu/MenuContext.h"
#include "gamedata/OmfFont.h"
#include "platform/PlainText.h"
#include "settings/ColorText.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace wisp {

namespace {

// Where a line with a value shows it.
constexpr int valueX = 360;

// What a pad cannot do on the lines that open a box of the desktop.
constexpr std::string_view namesNote =
    "With a keyboard in a box of the desktop; a pad's Select opens a keyboard here.";
constexpr std::string_view colorsNote =
    "The colours are chosen in a box of the desktop: this needs a mouse or keyboard.";

// A colour square: 6 by 6 image pixels with a light grey edge, so that black shows too.
constexpr int swatchSize = 6;
constexpr std::array<uint8_t, 3> swatchEdge = {0xC0, 0xC0, 0xC0};

// Window pixels `text` takes in `font` (one line).
int textWidth(const OmfFont* font, std::string_view text) {
    int width = 0;
    if (font == nullptr) {
        // Without a font, 9 window pixels are allowed for each byte, so "0000FF" takes 54. This is
        // not scaled again.
        return static_cast<int>(text.size()) * 9;
    }
    // The loop has no step of its own: nextCodePoint moves pos on. One code point can give several
    // glyphs, so the widths of the whole run are added.
    for (size_t pos = 0; pos < text.size();) {
        const OmfFont::GlyphRun run = font->glyphsFor(nextCodePoint(text, pos));
        for (size_t i = 0; i < run.count; ++i) {
            width += run.glyphs[i].w;
        }
    }
    return width * WispMenu::scale;
}

// The three colours of a player as text, e.g. "FF8000, game's own, 0000FF": a colour never
// chosen is the game's own.
std::string colorsLine(const std::vector<std::string>& colors) {
    // An empty list also ends here, because all_of is true when there is nothing to test.
    if (std::all_of(colors.begin(), colors.end(), [](const std::string& c) { return isUnsetColor(c); })) {
        return "The game's own colours";
    }
    std::string line;
    // At most three colours are named, and the comma goes in front of each but the first.
    for (size_t i = 0; i < colors.size() && i < 3; ++i) {
        if (i > 0) {
            line += ", ";
        }
        line += isUnsetColor(colors[i]) ? std::string("game's own") : colors[i];
    }
    return line;
}

} // namespace

const std::vector<GameMenu::Row>& GameMenu::rows() {
    // Select on a line that changes a setting leaves the menu taking input.
    static constexpr auto stay = [](GameMenu& menu) { menu.currentState_ = State::MENU; };
    // Built at the first call and shared by every GameMenu, so the actions take the menu as a
    // parameter and must not capture one. The order here fixes the row numbers used for the
    // highlight and for drawing, not the order on screen: the two network rows come last but stand
    // at y 118, above Enhancement.
    static const std::vector<Row> table = {
        {.label = "Two Player Versus",
         .x = 36,
         .y = 40,
         .run =
             [](GameMenu& menu) {
                 // The state changes only after the start: if that throws, the menu stays as it
                 // was.
                 menu.parts.games.startVs();
                 menu.currentState_ = State::GAME;
             },
         .help = "Fight against another player!"},
        {.label = "Training Mode",
         .x = 36,
         .y = 66,
         .run =
             [](GameMenu& menu) {
                 menu.parts.games.startTraining();
                 menu.currentState_ = State::TRAINING;
             },
         .help = "Start two player mode with helpful features enabled."},
        {.label = "Normal Start",
         .x = 36,
         .y = 92,
         .run =
             [](GameMenu& menu) {
                 menu.parts.games.startNormal();
                 menu.currentState_ = State::GAME;
             },
         .help = "Start the game normally, you will be taken to the normal game menu."},
        {.label = "Enhancement",
         .x = 36,
         .y = 144,
         .run =
             [](GameMenu& menu) {
                 WispConf& conf = menu.parts.conf;
                 // Counts up by one and returns to 0 from the maximum. The test is "at least", so
                 // a stored value above the maximum also comes back into range.
                 conf.setEnhancement(conf.enhancement() >= WispConf::maxEnhancement ? 0
                                                                                    : conf.enhancement() + 1);
                 stay(menu);
             },
         .help = "Enable enhancements, some robots benefit more than others!",
         .value = [](const GameMenu& menu) { return std::to_string(menu.parts.conf.enhancement()); }},
        {.label = "Pilot 1 Name",
         .x = 36,
         .y = 170,
         .run =
             [](GameMenu& menu) {
                 menu.parts.prompts.askP1PilotName();
                 stay(menu);
             },
         .help = "Set P1 Pilot Name     Leave Blank For Defaults\n{}",
         .detail = [](const GameMenu& menu) { return menu.parts.conf.p1Name().value_or(""); },
         .keyboardNote = namesNote,
         .nameOf = 1},
        {.label = "Pilot 2 Name",
         .x = 360,
         .y = 170,
         .run =
             [](GameMenu& menu) {
                 menu.parts.prompts.askP2PilotName();
                 stay(menu);
             },
         .help = "Set P2 Pilot Name     Leave Blank For Defaults\n{}",
         .detail = [](const GameMenu& menu) { return menu.parts.conf.p2Name().value_or(""); },
         .keyboardNote = namesNote,
         .nameOf = 2},
        {.label = "Pilot 1 Color",
         .x = 36,
         .y = 196,
         .run =
             [](GameMenu& menu) {
                 menu.parts.prompts.askP1PilotColor();
                 stay(menu);
             },
         .help = "Set P1 Pilot Color    Leave Blank For Defaults\n{}",
         .detail = [](const GameMenu& menu) { return colorsLine(menu.parts.conf.p1Colors()); },
         .keyboardNote = colorsNote,
         .colorsOf = 1},
        {.label = "Pilot 2 Color",
         .x = 360,
         .y = 196,
         .run =
             [](GameMenu& menu) {
                 menu.parts.prompts.askP2PilotColor();
                 stay(menu);
             },
         .help = "Set P2 Pilot Color    Leave Blank For Defaults\n{}",
         .detail = [](const GameMenu& menu) { return colorsLine(menu.parts.conf.p2Colors()); },
         .keyboardNote = colorsNote,
         .colorsOf = 2},
        {.label = "Host Network Game",
         .x = 36,
         .y = 118,
         .run = [](GameMenu& menu) { menu.hostNetworkGame(); },
         .help = "Host a game over the network on UDP port {}.\nYour opponent joins it.",
         .detail =
             [](const GameMenu& menu) { return std::to_string(menu.parts.extra.get(networkPortSetting)); }},
        {.label = "Join Network Game",
         .x = 360,
         .y = 118,
         .run = [](GameMenu& menu) { menu.joinNetworkGame(); },
         .help =
             "Join a game that another player hosts over the network.\nYou will be asked for the address.",
         .keyboardNote = "The address is typed in a box of the desktop: this needs a keyboard."},
    };
    return table;
}

std::string GameMenu::helpText(const Row& row) const {
    std::string help(row.help);
    // Only the first "{}" is filled in, and a row without a detail keeps its text unchanged. With
    // the port at 5000 the host row reads "on UDP port 5000."
    if (const size_t place = help.find("{}"); place != std::string::npos && row.detail != nullptr) {
        help.replace(place, 2, row.detail(*this));
    }
    return help;
}

// The row numbers in reading order, worked out once because the table does not change. The present
// table gives 0, 1, 2, 8, 9, 3, 4, 5, 6, 7: the network rows 8 and 9 fall between Normal Start and
// Enhancement.
const std::vector<int>& GameMenu::visitOrder() {
    static const std::vector<int> order = [] {
        std::vector<int> rowsInOrder(rows().size());
        for (size_t i = 0; i < rowsInOrder.size(); ++i) {
            rowsInOrder[i] = static_cast<int>(i);
        }
        std::stable_sort(rowsInOrder.begin(), rowsInOrder.end(), [](int a, int b) {
            const Row& first = rows()[static_cast<size_t>(a)];
            const Row& second = rows()[static_cast<size_t>(b)];
            // Height decides first and x settles a tie, so the left one of two rows side by side
            // comes first.
            return std::pair(first.y, first.x) < std::pair(second.y, second.x);
        });
        return rowsInOrder;
    }();
    return order;
}

int GameMenu::itemCount() {
    return static_cast<int>(rows().size());
}

void GameMenu::hostNetworkGame(std::optional<uint16_t> port) {
    // Only a start that reports success switches to the game's view; otherwise the player stays on
    // the menu. The same holds for joining below.
    if (parts.games.startNetworkHost(port)) {
        currentState_ = State::GAME;
    }
}

void GameMenu::joinNetworkGame(std::optional<std::string> address) {
    // The menu row passes no address, whereas a join that was already checked brings its own as
    // "host:port".
    if (parts.games.startNetworkJoin(std::move(address))) {
        currentState_ = State::GAME;
    }
}

void GameMenu::step(int direction) {
    const std::vector<int>& order = visitOrder();
    const auto place = std::find(order.begin(), order.end(), selectedIndex_);
    const int count = static_cast<int>(order.size());
    // Stays 0 when the index is not a row, so the step then goes to the first row on screen.
    int next = 0;
    if (place != order.end()) {
        // Adding count keeps the sum from going negative: with ten rows, one step back from place
        // 0 gives (0 - 1 + 10) % 10 = 9. One step on from Normal Start, place 2, gives place 3,
        // which is row 8.
        next = (static_cast<int>(place - order.begin()) + direction + count) % count;
    }
    selectedIndex_ = order[static_cast<size_t>(next)];
}

int GameMenu::swatchTexture(WispWindow& window, const std::array<uint8_t, 3>& color) {
    // Each colour is made into a texture once and found here afterwards, since this is asked on
    // every frame that shows the squares. The number is kept even when it is negative, so such a
    // colour is not tried again; the caller tests for that before drawing.
    if (auto found = swatches_.find(color); found != swatches_.end()) {
        return found->second;
    }
    std::vector<uint8_t> rgba;
    // Four bytes a pixel, red, green, blue and full opacity: 6 * 6 * 4 = 144.
    rgba.reserve(swatchSize * swatchSize * 4);
    for (int y = 0; y < swatchSize; ++y) {
        for (int x = 0; x < swatchSize; ++x) {
            // The outer ring of pixels is the edge, which leaves 4 by 4 in the middle for the
            // colour.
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
    // One line of the hint: the height of a digit plus one row between lines, scaled. A digit 6
    // high at a scale of 2 gives (6 + 1) * 2 = 14.
    const int lineHeight = font != nullptr ? (font->getGlyph('0').h + 1) * scale : 14;
    // The squares follow the text, so the same colorsLine() is measured that the help shows. This
    // relies on the colours standing alone on the second line of the help, after the line break in
    // the row's text.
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
        // A square and a gap of two image pixels. A colour that is not set is passed over before
        // this, so "FF8000, game's own, 0000FF" gives two squares side by side with no hole
        // between them.
        x += (swatchSize + 2) * scale;
    }
}

// Puts the highlight back on the first row, which gameEnd() does not: after a game the player is
// still on the line that started it. gameEnd() clears the panel instead.
void GameMenu::reset() {
    currentState_ = State::MENU;
    selectedIndex_ = 0;
    keyboard_.reset();
}

void GameMenu::gameEnd() {
    currentState_ = State::MENU;
    keyboard_.reset();
    panel_.reset();
}

bool GameMenu::openPilotKeyboard() {
    // The range is tested before the table is read, because the index may have been moved since
    // the last frame. A nameOf of 0 marks a row that is not about a pilot's name.
    if (currentState_ != State::MENU || selectedIndex_ < 0 || selectedIndex_ >= itemCount() ||
        rows()[static_cast<size_t>(selectedIndex_)].nameOf == 0) {
        return false;
    }
    // The table counts pilots from 1 and the keyboard from 0: the row for Pilot 2 has nameOf 2 and
    // opens player 1. A name never set opens as empty text.
    const int player = rows()[static_cast<size_t>(selectedIndex_)].nameOf - 1;
    keyboard_.open(player, (player == 0 ? parts.conf.p1Name() : parts.conf.p2Name()).value_or(""));
    return true;
}

void GameMenu::select() {
    // Moved past either end and not drawn since: nothing is highlighted.
    if (selectedIndex_ >= 0 && selectedIndex_ < itemCount()) {
        rows()[static_cast<size_t>(selectedIndex_)].run(*this);
    }
}

void GameMenu::render(WispWindow& window, int frame) {
    const int count = itemCount();
    // Wraps the highlight for whatever moved it past an end: with ten rows, -1 becomes 9 and 10
    // becomes 0. The reads of the selected row below depend on this.
    if (selectedIndex_ < 0) {
        selectedIndex_ = count - 1;
    } else if (selectedIndex_ >= count) {
        selectedIndex_ = 0;
    }

    switch (currentState_) {
    case State::MENU: {
        // The open keyboard takes the place of the lines, the hint and the squares.
        if (keyboard_.isOpen()) {
            keyboard_.render(window, frame);
            break;
        }
        for (int i = 0; i < count; ++i) {
            const Row& row = rows()[static_cast<size_t>(i)];
            renderText(window, std::string(row.label), row.x, row.y, selectedIndex_ == i, frame, false, i);
        }
        for (int i = 0; i < count; ++i) {
            // A value is drawn at x 360, where the right-hand rows begin, so only a row with no
            // neighbour at its height can have one. Label and value share the row number i.
            if (const Row& row = rows()[static_cast<size_t>(i)]; row.value != nullptr) {
                renderText(window, row.value(*this), valueX, row.y, selectedIndex_ == i, frame, false, i);
            }
        }
        const Row& selected = rows()[static_cast<size_t>(selectedIndex_)];
        showHint(window, helpText(selected), parts.fonts.smallFontGray);
        // Drawn after the hint, since the squares stand at the end of its second line. colorsOf is
        // 1 or 2 on the colour rows and 0 elsewhere.
        if (selected.colorsOf != 0) {
            renderSwatches(window, selected.colorsOf == 1 ? parts.conf.p1Colors() : parts.conf.p2Colors());
        }
        // What a pad cannot do here, for a pad's player only.
        if (!selected.keyboardNote.empty() && padInUse()) {
            showHint(window, std::string(selected.keyboardNote), parts.fonts.smallFontYellow,
                     hintCoordY + 32);
        }
        break;
    }
    // From here on the panel draws alone, until gameEnd() or reset() sets the state back to MENU.
    case State::GAME:
        panel_.render(window, frame);
        break;
    case State::TRAINING:
        panel_.renderTraining(window, frame);
        break;
    }
}

} // namespace wisp
