/*
 * Edits a name through one highlighted cell of a grid: rows of letters with a shorter row of
 * actions below. The moves wrap at the edges and keep row_ and column_ inside the grid, which lets
 * select index the letters without a check. The text is a working copy that reaches setPilotName
 * only through Done.
 */
#include "app/menu/PilotKeyboard.h"

#include "app/menu/MenuContext.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>

namespace wisp {

namespace {

// The order must match the cases in select: column 0 is Space, 1 is Delete and the last is Done.
constexpr const char* actions[] = {"Space", "Delete", "Done"};
constexpr int keysX = 80;
constexpr int keysY = 60;
constexpr int keyWidth = 48;
constexpr int rowHeight = 32;
constexpr int actionWidth = 160;

} // namespace

void PilotKeyboard::open(int player, std::string text) {
    open_ = true;
    player_ = player;
    text_ = std::move(text);
    row_ = 0;
    column_ = 0;
}

void PilotKeyboard::up() {
    row_ = row_ == 0 ? letterRowCount : row_ - 1;
    // The action row has fewer keys: from column 7 of the letters the highlight lands on column 2,
    // and it stays at 2 when moving on to a letter row.
    column_ = std::min(column_, rowLength(row_) - 1);
}

void PilotKeyboard::down() {
    row_ = row_ == letterRowCount ? 0 : row_ + 1;
    column_ = std::min(column_, rowLength(row_) - 1);
}

void PilotKeyboard::left() {
    column_ = column_ == 0 ? rowLength(row_) - 1 : column_ - 1;
}

void PilotKeyboard::right() {
    column_ = column_ + 1 == rowLength(row_) ? 0 : column_ + 1;
}

void PilotKeyboard::select() {
    if (row_ < letterRowCount) {
        if (text_.size() < maxLength) {
            text_ += letterRows[row_][column_];
        }
        return;
    }
    switch (column_) {
    case 0:
        if (text_.size() < maxLength) {
            text_ += ' ';
        }
        break;
    case 1:
        if (!text_.empty()) {
            text_.pop_back();
        }
        break;
    default:
        open_ = false;
        parts.prompts.setPilotName(player_, text_);
        break;
    }
}

bool PilotKeyboard::pointAt(int key) {
    const int row = key / columns;
    const int column = key % columns;
    // Key 42 is row 4, column 2, so Done; key 43 would be a fourth action and is refused.
    if (!open_ || row < 0 || row > letterRowCount || column >= rowLength(row)) {
        return false;
    }
    row_ = row;
    column_ = column;
    return true;
}

void PilotKeyboard::render(WispWindow& window, int frame) {
    window.showText((player_ == 0 ? "Pilot 1 name:  " : "Pilot 2 name:  ") + text_ + "_",
                    parts.fonts.smallFontYellow, keysX, keysY - 32);
    for (int row = 0; row <= letterRowCount; ++row) {
        for (int column = 0; column < rowLength(row); ++column) {
            const bool selected = row == row_ && column == column_;
            const int y = keysY + row * rowHeight;
            if (row < letterRowCount) {
                // The last argument is the key number that pointAt splits back into row and
                // column.
                renderText(window, std::string(1, letterRows[row][column]), keysX + column * keyWidth, y,
                           selected, frame, false, row * columns + column);
            } else {
                renderText(window, actions[column], keysX + column * actionWidth, y, selected, frame, false,
                           row * columns + column);
            }
        }
    }
    showHint(window, "Pad: the directions choose, Select types, Back leaves without a change.",
             parts.fonts.smallFontGray);
}

} // namespace wisp
