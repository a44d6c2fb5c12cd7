#include "app/menu/PilotsMenu.h"

#include "app/menu/MenuContext.h"
#include "platform/PathText.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <exception>

namespace wisp {

namespace {

constexpr int rowX = 18 * WispMenu::scale;
constexpr int rowY = 20 * WispMenu::scale;
constexpr int rowStep = 13 * WispMenu::scale;
constexpr int standingX = 612;

int rowTop(int i) {
    return rowY + rowStep * i;
}

// The short form of a standing on a list line: "Jaguar  3/11  12-3  $45000".
std::string shortStanding(const PilotFile& file) {
    std::string text = file.harId ? file.harText() : "?";
    text += "  ";
    if (file.rank) {
        text += std::to_string(*file.rank) + "/" + std::to_string(*file.places);
    } else {
        text += file.tournament && file.tournament->empty() ? "-" : "?";
    }
    text += "  " + (file.wins ? std::to_string(*file.wins) : std::string("?")) + "-" +
            (file.losses ? std::to_string(*file.losses) : std::string("?"));
    // Added piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "$" + a temporary.
    text += "  $";
    text += file.money ? std::to_string(*file.money) : std::string("?");
    return text;
}

std::string copiesLine(size_t count) {
    return count == 1 ? "1 copy kept" : std::to_string(count) + " copies kept";
}

} // namespace

PilotsMenu::PilotsMenu(MenuContext& parts) : WispMenu(parts), loadedFolder_(parts.conf.omfPath()) {
    // The list shows copies from the first look on, not only after a first game.
    parts.games.keepPilots();
}

void PilotsMenu::reset() {
    view_ = View::PILOTS;
    selectedPilot_ = 0;
    firstPilot_ = 0;
    message_.clear();
}

void PilotsMenu::reload() {
    seenPasses_ = parts.games.pilots().passesDone();
    if (parts.conf.omfPath() != loadedFolder_) {
        // Another game folder: its pilots are looked at first.
        loadedFolder_ = parts.conf.omfPath();
        parts.games.keepPilots();
    }
    std::optional<std::filesystem::path> shownPilot;
    if (selectedPilot_ >= 0 && static_cast<size_t>(selectedPilot_) < pilots_.size()) {
        shownPilot = pilots_[static_cast<size_t>(selectedPilot_)].pilot.fileName;
    }
    pilots_.clear();
    const std::shared_ptr<const PilotSafe::Listing> listing = parts.games.pilots().listing();
    if (isBlank(loadedFolder_) || !listing || listing->gameFolder != pathFromUtf8(loadedFolder_)) {
        view_ = View::PILOTS;
        return;
    }
    pilots_ = listing->pilots;
    for (size_t i = 0; shownPilot && i < pilots_.size(); ++i) {
        if (pilots_[i].pilot.fileName == *shownPilot) {
            selectedPilot_ = static_cast<int>(i);
        }
    }
    if (view_ != View::PILOTS) {
        openCopies();
    }
}

void PilotsMenu::openCopies() {
    if (selectedPilot_ < 0 || static_cast<size_t>(selectedPilot_) >= pilots_.size()) {
        view_ = View::PILOTS;
        return;
    }
    const PilotRow& row = pilots_[static_cast<size_t>(selectedPilot_)];
    copies_.clear();
    for (size_t i = 0; i < row.pilot.copies.size(); ++i) {
        copies_.push_back({row.pilot.copies[i], i < row.copies.size() ? row.copies[i] : std::nullopt});
    }
    if (view_ == View::PILOTS) {
        selectedCopy_ = 0;
        firstCopy_ = 0;
        view_ = View::COPIES;
    }
    if (copies_.empty()) {
        view_ = View::PILOTS;
        message_ = "No copy of " + row.pilot.shownName + " is kept yet: one is made before the next game";
        messageIsProblem_ = false;
    }
}

void PilotsMenu::handleInput(const InputBinding& input) {
    if (view_ == View::CONFIRM) {
        // The question takes one input: Select restores, anything else asks no more.
        if (toMenuInput(input) == MenuInput::SELECT) {
            restoreChosen();
        } else {
            view_ = View::COPIES;
        }
        return;
    }
    WispMenu::handleInput(input);
}

namespace {

// One step through a list of `count` lines, round from either end.
void stepThrough(int& selected, int count, int step) {
    if (count > 0) {
        selected = ((selected + step) % count + count) % count;
    }
}

} // namespace

void PilotsMenu::up() {
    if (view_ == View::PILOTS) {
        stepThrough(selectedPilot_, static_cast<int>(pilots_.size()), -1);
    } else if (view_ == View::COPIES) {
        stepThrough(selectedCopy_, static_cast<int>(copies_.size()), -1);
    }
}

void PilotsMenu::down() {
    if (view_ == View::PILOTS) {
        stepThrough(selectedPilot_, static_cast<int>(pilots_.size()), 1);
    } else if (view_ == View::COPIES) {
        stepThrough(selectedCopy_, static_cast<int>(copies_.size()), 1);
    }
}

bool PilotsMenu::pointAt(int row) {
    if (view_ == View::PILOTS) {
        selectedPilot_ = row;
        return true;
    }
    if (view_ == View::COPIES) {
        selectedCopy_ = row;
        return true;
    }
    return false;
}

void PilotsMenu::select() {
    if (view_ == View::PILOTS) {
        message_.clear();
        openCopies();
    } else if (view_ == View::COPIES) {
        if (selectedCopy_ >= 0 && static_cast<size_t>(selectedCopy_) < copies_.size()) {
            message_.clear();
            view_ = View::CONFIRM;
        }
    } else {
        restoreChosen();
    }
}

void PilotsMenu::cancel() {
    if (view_ == View::CONFIRM) {
        view_ = View::COPIES;
    } else {
        view_ = View::PILOTS;
    }
}

void PilotsMenu::restoreChosen() {
    view_ = View::COPIES;
    if (selectedPilot_ < 0 || static_cast<size_t>(selectedPilot_) >= pilots_.size() || selectedCopy_ < 0 ||
        static_cast<size_t>(selectedCopy_) >= copies_.size()) {
        return;
    }
    const PilotKeeper::Pilot& pilot = pilots_[static_cast<size_t>(selectedPilot_)].pilot;
    const PilotKeeper::Copy copy = copies_[static_cast<size_t>(selectedCopy_)].copy;
    try {
        parts.games.pilots().keeper().restore(pathFromUtf8(parts.conf.omfPath()), pilot.fileName, copy.path,
                                              parts.games.running());
        message_ = pilot.shownName + " is restored as kept at " + copy.when;
        messageIsProblem_ = false;
        view_ = View::PILOTS;
    } catch (const std::exception& e) {
        message_ = std::string("Not restored. ") + e.what();
        messageIsProblem_ = true;
    }
    // The list follows once the pilots were looked at again.
    parts.games.pilots().listSoon(pathFromUtf8(parts.conf.omfPath()));
}

void PilotsMenu::keepInView(int& selected, int& first, int count) {
    if (selected >= count) {
        selected = 0;
    } else if (selected < 0) {
        selected = count - 1;
    }
    if (selected < first) {
        first = selected;
    } else if (selected >= first + visibleRows) {
        first = selected - visibleRows + 1;
    }
}

std::string PilotsMenu::standing(const std::optional<PilotFile>& file) const {
    if (!file) {
        return "Cannot be read";
    }
    if (!file->name && !file->harId && !file->wins && !file->losses && !file->money) {
        return "Nothing in it reads as a pilot";
    }
    return file->nameText() + ", " + file->harText() + ", " + file->rankText() + ", " + file->recordText() +
           ", " + file->moneyText();
}

void PilotsMenu::render(WispWindow& window, int frame) {
    if (parts.conf.omfPath() != loadedFolder_ || parts.games.pilots().passesDone() != seenPasses_) {
        reload();
    }
    const MenuFonts& fonts = parts.fonts;
    const int x = hintCoordX;
    const int y = hintCoordY;
    const std::string problem = parts.games.pilots().problem();

    if (view_ == View::PILOTS) {
        if (pilots_.empty()) {
            renderText(window, "No pilots yet", rowX, rowY, false, frame);
            window.showText(std::string(noPilots), fonts.smallFont_gray, x, y);
            if (!problem.empty()) {
                window.showText(problem, fonts.smallFont_red, x, y + 32);
            }
            return;
        }
        const auto count = static_cast<int>(pilots_.size());
        keepInView(selectedPilot_, firstPilot_, count);
        for (int i = 0; i < visibleRows && firstPilot_ + i < count; ++i) {
            const PilotRow& row = pilots_[static_cast<size_t>(firstPilot_ + i)];
            const bool deleted = !row.pilot.inGameFolder;
            std::string label = row.file && row.file->name ? *row.file->name : row.pilot.shownName;
            if (deleted) {
                label += " (deleted)";
            }
            // Red: gone from the game folder, or not a whole pilot file there.
            const bool damaged = !row.pilot.problem.empty() || !row.file || !row.file->problem.empty();
            renderText(window, label, rowX, rowTop(i), firstPilot_ + i == selectedPilot_, frame,
                       deleted || damaged, firstPilot_ + i);
            const std::string right = row.pilot.shownName + "  " +
                                      (!row.pilot.problem.empty() ? row.pilot.problem
                                       : row.file                 ? shortStanding(*row.file)
                                                                  : std::string("Cannot be read"));
            window.showText(reversedText(right), fonts.smallFont_yellow, standingX, rowTop(i) + 4,
                            TextAlignment::RIGHT);
        }
        const PilotRow& row = pilots_[static_cast<size_t>(selectedPilot_)];
        std::string first = row.pilot.shownName + ": ";
        first += row.pilot.problem.empty() ? standing(row.file) : row.pilot.problem;
        window.showText(first, fonts.smallFont_sand, x, y);
        std::string second;
        if (row.file && row.file->tournament && !row.file->tournament->empty()) {
            second = "Tournament: " + *row.file->tournament + ". ";
        }
        second += row.pilot.copies.empty() ? std::string("No copy kept yet.")
                                           : copiesLine(row.pilot.copies.size()) + ": Select lists them.";
        if (!row.pilot.inGameFolder) {
            second += " Deleted from the game folder.";
        }
        window.showText(second, fonts.smallFont_yellow, x, y + 16);
        if (!message_.empty()) {
            window.showText(message_, messageIsProblem_ ? fonts.smallFont_red : fonts.smallFont_yellow, x,
                            y + 32);
        } else if (!problem.empty()) {
            window.showText(problem, fonts.smallFont_red, x, y + 32);
        } else if (row.file && !row.file->problem.empty()) {
            window.showText(row.file->problem, fonts.smallFont_red, x, y + 32);
        }
        return;
    }

    const PilotRow& pilot = pilots_[static_cast<size_t>(selectedPilot_)];
    window.showText("Copies of " + pilot.pilot.shownName + ", newest first", fonts.smallFont_sand, rowX,
                    rowY - 18);
    const auto count = static_cast<int>(copies_.size());
    keepInView(selectedCopy_, firstCopy_, count);
    for (int i = 0; i < visibleRows && firstCopy_ + i < count; ++i) {
        const CopyRow& row = copies_[static_cast<size_t>(firstCopy_ + i)];
        renderText(window, row.copy.when, rowX, rowTop(i), firstCopy_ + i == selectedCopy_, frame, false,
                   firstCopy_ + i);
        window.showText(reversedText(row.file ? shortStanding(*row.file) : "Cannot be read"),
                        fonts.smallFont_yellow, standingX, rowTop(i) + 4, TextAlignment::RIGHT);
    }
    const CopyRow& chosen = copies_[static_cast<size_t>(selectedCopy_)];
    if (view_ == View::CONFIRM) {
        window.showText("Restore " + pilot.pilot.shownName + " as kept at " + chosen.copy.when +
                            "?\nThe file in the game folder now is kept as a copy first.\n"
                            "Select (Enter, or the pad's first button) restores; any other input cancels.",
                        fonts.smallFont_yellow, x, y);
        return;
    }
    window.showText(standing(chosen.file), fonts.smallFont_sand, x, y);
    window.showText("Select restores this copy; Back returns to the pilots.", fonts.smallFont_yellow, x,
                    y + 16);
    if (!message_.empty()) {
        window.showText(message_, messageIsProblem_ ? fonts.smallFont_red : fonts.smallFont_yellow, x,
                        y + 32);
    }
}

} // namespace wisp
