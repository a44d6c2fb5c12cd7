/*
 * Shows the lists of control bindings and captures new ones, as a small state machine.
 * startConfig() goes from the first list to a player's or the training list, select() puts a
 * placeholder in the chosen row and starts waiting, and handleInput() stores the next press and
 * returns to the list; cancel() leads back to the first list. The highlight is one index shared by
 * all lists. up() and down() move it without a bound and render() brings it back into range, so
 * between frames it can stand one step outside the list.
 */
#include "app/menu/KeyConfigMenu.h"

#include "app/menu/MenuContext.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <array>
#include <vector>

namespace wisp {

namespace {

// Label and key are views that own nothing, so the text they point to must outlive the row. The
// entries of the first list bind nothing and leave the key empty.
struct Row {
    std::string_view label;
    int y;
    std::string_view key; // the binding's name in its set
};

// startConfig() tests these places by number: 0 opens nothing, 1 and 2 are the players, 3 is
// training. Reordering the table means changing it too.
constexpr std::array<Row, 4> listRows = {{
    {"Set Controllers", 20, {}},
    {"Player 1 Controls", 33, {}},
    {"Player 2 Controls", 46, {}},
    {"Training Mode Controls", 59, {}},
}};

// "Menu" stands one line lower than the others.
constexpr std::array<Row, 7> playerRows = {{
    {"Up", 20, "up"},
    {"Down", 33, "down"},
    {"Left", 46, "left"},
    {"Right", 59, "right"},
    {"Punch", 72, "punch"},
    {"Kick", 85, "kick"},
    {"Menu", 111, "esc"},
}};

// The training actions, in their Controls rows, one line apart.
Row trainingRow(size_t row) {
    // The pointer is used unchecked, so `row` must be one that has an action; renderBindings()
    // stays below trainingActions.size(). Row 3 stands at 20 + 13 * 3 = 59.
    const TrainingActionRow* action = trainingActionAtControlsRow(static_cast<int>(row));
    return Row{action->controlsLabel, 20 + 13 * static_cast<int>(row), action->name};
}

// Already multiplied by the scale, unlike the rows' y, which is scaled when drawn.
constexpr int labelX = 18 * WispMenu::scale;
constexpr int playerValueX = 90 * WispMenu::scale;
constexpr int trainingValueX = 150 * WispMenu::scale;

// Goes round to the other end instead of taking a remainder: with 7 rows, -1 gives 6 and 7 gives
// 0.
int wrap(int index, int count) {
    if (index < 0) {
        return count - 1;
    }
    if (index >= count) {
        return 0;
    }
    return index;
}

} // namespace

InputBinding KeyConfigMenu::placeholder() {
    return InputBinding{ControlType::KEY, -1, 0, "?", -1, 0};
}

// The player, the list entry and the captured row can keep old values, since each is set again on
// the way into the state that reads it.
void KeyConfigMenu::reset() {
    currentState_ = KeyConfigState::MENU;
    selectedIndex_ = 0;
}

// storePlayerBinding() calls set() on the returned object and then drops it, so this relies on a
// ControlMapping writing through to the settings.
ControlMapping KeyConfigMenu::currentConfig() {
    return currentPlayer_ == 1 ? parts.conf.p1Config() : parts.conf.p2Config();
}

// Meant for the first list only: it takes the index as an entry of that list and does not check
// the state. On false nothing has changed.
bool KeyConfigMenu::startConfig() {
    if (selectedIndex_ == 0) {
        return false;
    }
    if (selectedIndex_ == 3) {
        currentState_ = KeyConfigState::TRAININGCONFIG;
    } else {
        currentState_ = KeyConfigState::CONFIGURE;
        currentPlayer_ = selectedIndex_ == 1 ? 1 : 2;
    }
    // A list of bindings opens on its first row; leaving it comes back to the entry it was
    // opened from.
    listIndex_ = selectedIndex_;
    selectedIndex_ = 0;
    return true;
}

void KeyConfigMenu::storePlayerBinding(int row, const InputBinding& binding) {
    // select() passes the index as it stands, which can be -1 or 7 before the next frame. The test
    // has to come before the cast, which would turn -1 into a huge index.
    if (row >= 0 && row < static_cast<int>(playerRows.size())) {
        currentConfig().set(playerRows[static_cast<size_t>(row)].key, binding);
    }
}

void KeyConfigMenu::storeTrainingBinding(int row, const InputBinding& binding) {
    // A null action means there is no such row. The binding is stored by action but read back for
    // drawing by the action's name, so both must lead to the same entry.
    if (const TrainingActionRow* action = trainingActionAtControlsRow(row)) {
        parts.conf.trainingConfig().set(action->action, binding);
    }
}

// A waiting state bypasses WispMenu::handleInput(), which is why Escape or Enter becomes a binding
// instead of leaving or selecting. The state goes back at once, so exactly one press is taken.
void KeyConfigMenu::handleInput(const InputBinding& input) {
    switch (currentState_) {
    case KeyConfigState::AWAIT:
        storePlayerBinding(configKey_, input);
        currentState_ = KeyConfigState::CONFIGURE;
        break;
    case KeyConfigState::TRAININGAWAIT:
        storeTrainingBinding(configKey_, input);
        currentState_ = KeyConfigState::TRAININGCONFIG;
        break;
    default:
        WispMenu::handleInput(input);
        break;
    }
}

// Does nothing in the first list, whose entries open through startConfig(), nor while already
// waiting. The row is remembered in configKey_, so the press goes to it even if the highlight
// moves.
void KeyConfigMenu::select() {
    if (currentState_ == KeyConfigState::CONFIGURE) {
        currentState_ = KeyConfigState::AWAIT;
        configKey_ = selectedIndex_;
        storePlayerBinding(configKey_, placeholder());
    } else if (currentState_ == KeyConfigState::TRAININGCONFIG) {
        currentState_ = KeyConfigState::TRAININGAWAIT;
        configKey_ = selectedIndex_;
        storeTrainingBinding(configKey_, placeholder());
    }
}

bool KeyConfigMenu::pointAt(int row) {
    // The "?" is marked as waiting only on the highlighted row, so the highlight must not be
    // pointed elsewhere during a capture.
    if (waitsForAnyInput()) {
        return false;
    }
    selectedIndex_ = row;
    return true;
}

bool KeyConfigMenu::waitsForAnyInput() const {
    return currentState_ == KeyConfigState::AWAIT || currentState_ == KeyConfigState::TRAININGAWAIT;
}

// Ignored in the first list. The settings are checked once on leaving a list, not after each
// binding.
void KeyConfigMenu::cancel() {
    if (currentState_ == KeyConfigState::CONFIGURE || currentState_ == KeyConfigState::TRAININGCONFIG) {
        currentState_ = KeyConfigState::MENU;
        selectedIndex_ = listIndex_;
        parts.conf.checkErrors();
    }
}

void KeyConfigMenu::render(WispWindow& window, int frame) {
    const char* hint = "";
    switch (currentState_) {
    case KeyConfigState::MENU:
        // Wrapped before drawing, with the length of the list now shown, so that a line is always
        // highlighted.
        selectedIndex_ = wrap(selectedIndex_, static_cast<int>(listRows.size()));
        for (size_t row = 0; row < listRows.size(); ++row) {
            renderText(window, std::string(listRows[row].label), labelX, listRows[row].y * scale,
                       static_cast<int>(row) == selectedIndex_, frame, false, static_cast<int>(row));
        }
        hint = "Set your in-game controls.";
        break;
    case KeyConfigState::CONFIGURE:
    case KeyConfigState::AWAIT:
        selectedIndex_ = wrap(selectedIndex_, static_cast<int>(playerRows.size()));
        renderBindings(window, frame, false);
        break;
    case KeyConfigState::TRAININGCONFIG:
    case KeyConfigState::TRAININGAWAIT:
        selectedIndex_ = wrap(selectedIndex_, static_cast<int>(trainingActions.size()));
        renderBindings(window, frame, true);
        break;
    }
    if (currentState_ == KeyConfigState::CONFIGURE || currentState_ == KeyConfigState::TRAININGCONFIG) {
        hint = "Select to change this input.  The current mapping is shown on the right.";
    } else if (currentState_ == KeyConfigState::AWAIT || currentState_ == KeyConfigState::TRAININGAWAIT) {
        hint = "Press any key, gamepad, or joystick input.";
    }
    showHint(window, hint, parts.fonts.smallFontGray);
}

void KeyConfigMenu::renderBindings(WispWindow& window, int frame, bool training) {
    std::vector<Row> rows(playerRows.begin(), playerRows.end());
    if (training) {
        rows.clear();
        for (size_t row = 0; row < trainingActions.size(); ++row) {
            rows.push_back(trainingRow(row));
        }
    }
    const size_t count = rows.size();
    const int valueX = training ? trainingValueX : playerValueX;
    const bool awaiting =
        currentState_ == KeyConfigState::AWAIT || currentState_ == KeyConfigState::TRAININGAWAIT;
    for (size_t row = 0; row < count; ++row) {
        const bool selected = static_cast<int>(row) == selectedIndex_;
        renderText(window, std::string(rows[row].label), labelX, rows[row].y * scale, selected, frame, false,
                   static_cast<int>(row));
    }
    // Values follow the labels in a second pass. A binding without a name shows as "null".
    for (size_t row = 0; row < count; ++row) {
        const bool selected = static_cast<int>(row) == selectedIndex_;
        InputBinding binding =
            training ? parts.conf.trainingConfig().get(rows[row].key) : currentConfig().get(rows[row].key);
        renderText(window, binding.name.value_or("null"), valueX, rows[row].y * scale, selected, frame,
                   awaiting && selected, static_cast<int>(row));
    }
}

} // namespace wisp
