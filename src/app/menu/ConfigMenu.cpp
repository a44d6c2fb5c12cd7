/*
 * Shows either the category list or one open page, both as tables of rows drawn by the same code.
 * currentState_ picks the table: startConfig goes from the list into a page, cancel goes back, and
 * select runs a row only while a page is open. up and down move selectedIndex_ without a limit and
 * render wraps it, so the index can lie outside the table until the next frame.
 */
#include "app/menu/ConfigMenu.h"

#include "app/menu/MenuContext.h"
#include "platform/Log.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

namespace wisp {

namespace {

constexpr int labelX = 18 * WispMenu::scale;
constexpr int valueX = 302 * WispMenu::scale;
// A path stands on the line below its row's label.
constexpr int pathBelow = 13;

} // namespace

// categories_ points at the page members of this same object. Its order must match categoryRows_,
// because startConfig uses one index for both.
ConfigMenu::ConfigMenu(MenuContext& parts)
    : WispMenu(parts), programPage_(parts), gamePage_(parts),
      dosBoxPage_(parts), categories_{{State::WISPCONF, &programPage_},
                                      {State::OMFCONF, &gamePage_},
                                      {State::DOSBOXCONF, &dosBoxPage_}} {
    // Both tests are asked at each draw, so the row follows the settings at once. They are
    // separate: red needs only one of the two programs to be unable to run, while the problem
    // text, which bars the way in, depends on canEnter().
    GameSettingsPage* const game = &gamePage_;
    categoryRows_ = {
        {.label = "Wisp Project Settings", .y = 20, .help = "Change settings for this app."},
        {.label = "OMF2097 Settings",
         .y = 33,
         .help = "Change settings for the game.",
         .red = [game] { return !(game->canRunDosbox() && game->canRunSetup()); },
         // What is missing and where to set it, rather than a help for what cannot open.
         .problem = [game] { return game->canEnter() ? std::string() : game->whatIsMissing(); }},
        {.label = "DOSBox Settings", .y = 46, .help = "Change settings for DOSBox."},
    };
}

const std::vector<SettingsRow>& ConfigMenu::shownRows() const {
    for (const Category& category : categories_) {
        if (category.state == currentState_) {
            return category.page->rows();
        }
    }
    return categoryRows_;
}

SettingsPage* ConfigMenu::openPage() {
    for (const Category& category : categories_) {
        if (category.state == currentState_) {
            return category.page;
        }
    }
    return nullptr;
}

bool ConfigMenu::startConfig() {
    // The index can be -1 or 3 here, after up() on the first or down() on the last category with
    // no frame drawn since. It is read as a category, so this belongs to the list and not to an
    // open page.
    if (selectedIndex_ < 0 || static_cast<size_t>(selectedIndex_) >= categories_.size()) {
        return false;
    }
    const SettingsRow& row = categoryRows_[static_cast<size_t>(selectedIndex_)];
    if (std::string problem = row.problem ? row.problem() : std::string(); !problem.empty()) {
        // The help line says what is missing; the log keeps it too.
        writeLog(std::string(row.label) + " not entered: " + problem);
        return false;
    }
    currentState_ = categories_[static_cast<size_t>(selectedIndex_)].state;
    // Kept so that cancel() can put the highlight back on this category; the page itself starts at
    // its first row.
    category_ = selectedIndex_;
    selectedIndex_ = 0;
    return true;
}

void ConfigMenu::cancel() {
    if (currentState_ != State::MENU) {
        currentState_ = State::MENU;
        selectedIndex_ = category_;
    }
}

void ConfigMenu::select() {
    if (SettingsPage* page = openPage()) {
        page->select(selectedIndex_);
    }
}

void ConfigMenu::render(WispWindow& window, int frame) {
    const std::vector<SettingsRow>& rows = shownRows();
    const int count = static_cast<int>(rows.size());
    // Going up from the first row lands on the last, and down from the last on the first: with
    // three rows, -1 becomes 2 and 3 becomes 0.
    if (selectedIndex_ < 0) {
        selectedIndex_ = count - 1;
    } else if (selectedIndex_ >= count) {
        selectedIndex_ = 0;
    }
    for (int i = 0; i < count; ++i) {
        drawRow(window, rows[static_cast<size_t>(i)], i, frame);
    }
    const SettingsRow& selected = rows[static_cast<size_t>(selectedIndex_)];
    // A problem takes the place of both the help and the keyboard note.
    if (std::string problem = selected.problem ? selected.problem() : std::string(); !problem.empty()) {
        showHint(window, problem, parts.fonts.smallFontRed);
        return;
    }
    showHint(window, std::string(selected.help), parts.fonts.smallFontGray);
    // For a pad's player only: the others have what the box needs in their hands.
    if (!selected.keyboardNote.empty() && padInUse()) {
        showHint(window, std::string(selected.keyboardNote), parts.fonts.smallFontYellow, hintCoordY + 32);
    }
}

void ConfigMenu::drawRow(WispWindow& window, const SettingsRow& row, int index, int frame) {
    const bool selected = index == selectedIndex_;
    renderText(window, std::string(row.label), labelX, row.y * scale, selected, frame, row.red && row.red(),
               index);
    if (row.value) {
        if (std::string value = row.value(); !value.empty()) {
            renderReversed(window, value, valueX, row.y * scale, selected, frame, false, index);
        }
    }
    // With y 46 the path stands at 46 + 13 = 59, before scaling, so a row with a path needs that
    // line left free below it.
    if (row.path) {
        // Over the moon: on a dark backing.
        showBacked(window, reversedText(row.path()), parts.fonts.smallFontYellow, valueX,
                   (row.y + pathBelow) * scale, TextAlignment::RIGHT);
    }
}

} // namespace wisp
