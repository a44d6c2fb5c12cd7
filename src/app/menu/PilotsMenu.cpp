/*
 * Shows the pilots, then one pilot's copies, then a question before a restore; view_ decides what
 * input and drawing mean. Each render compares the game folder and the count of finished passes
 * with those last seen, and calls reload when either differs. That replaces the pilots and,
 * outside the pilot list, rebuilds the copies through openCopies. A restore asks for a new
 * listing, which comes back by the same route.
 */
#include "app/menu/PilotsMenu.h"

#include "app/menu/MenuContext.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <exception>

namespace wisp {

namespace {

constexpr int standingX = 612;

// The short form of a standing on a list line: "Jaguar  3/11  12-3  $45000".
std::string shortStanding(const PilotFile& file) {
    std::string text = file.harId ? file.harText() : "?";
    text += "  ";
    // Rank and places go together: places is read whenever rank is set, so rank 3 of 11 gives
    // "3/11".
    if (file.rank) {
        text += std::to_string(*file.rank) + "/" + std::to_string(*file.places);
    } else {
        // A dash means the tournament field was read and is empty. A question mark means the field
        // is unknown, or it names a tournament but the rank is missing.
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

// Taking the folder here means the first reload is not treated as a change of folder. It still
// happens at the first render, because seenPasses_ starts at UINT64_MAX.
PilotsMenu::PilotsMenu(MenuContext& parts) : WispMenu(parts), loadedFolder_(parts.conf.omfPath()) {
    // The list shows copies from the first look on, not only after a first game.
    parts.games.keepPilots();
}

// The loaded pilots stay, since only a new pass or another folder makes them stale.
void PilotsMenu::reset() {
    view_ = View::PILOTS;
    pilotList_.reset();
    message_.clear();
}

void PilotsMenu::reload() {
    // Read before the listing: a pass that ends in between still counts as unseen, and the next
    // render reloads. Read afterwards, it could be marked as seen while the older listing is on
    // show.
    seenPasses_ = parts.games.pilots().passesDone();
    if (parts.conf.omfPath() != loadedFolder_) {
        // Another game folder: its pilots are looked at first.
        loadedFolder_ = parts.conf.omfPath();
        parts.games.keepPilots();
    }
    // The highlight follows the pilot's file name, because the same pilot can have another index
    // in the new listing. The name is copied, as clearing pilots_ destroys the row it comes from.
    std::optional<std::filesystem::path> shownPilot;
    if (const PilotRow* row = chosenPilot()) {
        shownPilot = row->pilot.fileName;
    }
    pilots_.clear();
    const std::shared_ptr<const PilotSafe::Listing> listing = parts.games.pilots().listing();
    // A listing can still belong to the folder used before. Its pilots are not shown: the list
    // stays empty and the view returns to it, so neither copies nor a question remain open without
    // a pilot.
    if (isBlank(loadedFolder_) || !listing || listing->gameFolder != pathFromUtf8(loadedFolder_)) {
        view_ = View::PILOTS;
        return;
    }
    pilots_ = listing->pilots;
    for (size_t i = 0; shownPilot && i < pilots_.size(); ++i) {
        if (pilots_[i].pilot.fileName == *shownPilot) {
            pilotList_.select(static_cast<int>(i));
        }
    }
    // The copies on show belong to the old listing, so they are built again from the new rows.
    if (view_ != View::PILOTS) {
        openCopies();
    }
}

// Serves both select, which enters the copies from the pilot list, and reload, which refreshes
// them in place. The value of view_ on entry tells the two apart.
void PilotsMenu::openCopies() {
    const PilotRow* chosen = chosenPilot();
    if (chosen == nullptr) {
        view_ = View::PILOTS;
        return;
    }
    const PilotRow& row = *chosen;
    copies_.clear();
    for (size_t i = 0; i < row.pilot.copies.size(); ++i) {
        // The two vectors are matched by index. A copy beyond the end of row.copies gets no file
        // and is drawn as "Cannot be read".
        copies_.push_back({row.pilot.copies[i], i < row.copies.size() ? row.copies[i] : std::nullopt});
    }
    // Only an entry from the pilot list starts at the first copy. A refresh keeps the highlight,
    // and keeps the question open if it was.
    if (view_ == View::PILOTS) {
        copyList_.reset();
        view_ = View::COPIES;
    }
    // Also reached on a refresh that finds no copies left, so the copies view does not stay open
    // with nothing to choose.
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

// While the question is shown the moves do nothing, so the highlighted copy stays the one being
// asked about.
void PilotsMenu::up() {
    if (view_ == View::PILOTS) {
        pilotList_.step(-1, static_cast<int>(pilots_.size()));
    } else if (view_ == View::COPIES) {
        copyList_.step(-1, static_cast<int>(copies_.size()));
    }
}

void PilotsMenu::down() {
    if (view_ == View::PILOTS) {
        pilotList_.step(1, static_cast<int>(pilots_.size()));
    } else if (view_ == View::COPIES) {
        copyList_.step(1, static_cast<int>(copies_.size()));
    }
}

bool PilotsMenu::pointAt(int row) {
    if (view_ == View::PILOTS) {
        pilotList_.select(row);
        return true;
    }
    if (view_ == View::COPIES) {
        copyList_.select(row);
        return true;
    }
    // The question has no rows to point at, and moving the highlight would change which copy it
    // restores.
    return false;
}

void PilotsMenu::select() {
    if (view_ == View::PILOTS) {
        message_.clear();
        openCopies();
    } else if (view_ == View::COPIES) {
        // The index is checked before asking, so the question opens only for a copy that exists.
        if (copyList_.selected() >= 0 && static_cast<size_t>(copyList_.selected()) < copies_.size()) {
            message_.clear();
            view_ = View::CONFIRM;
        }
    } else {
        // handleInput answers the question itself; this branch does the same for a direct call of
        // select.
        restoreChosen();
    }
}

// Goes back one step at a time: from the question to the copies, from the copies to the pilots.
void PilotsMenu::cancel() {
    if (view_ == View::CONFIRM) {
        view_ = View::COPIES;
    } else {
        view_ = View::PILOTS;
    }
}

void PilotsMenu::restoreChosen() {
    // Set first so that the early return and a failed restore both end at the copies, where
    // another can be chosen. Only a successful restore moves on to the pilot list.
    view_ = View::COPIES;
    const PilotRow* chosen = chosenPilot();
    if (chosen == nullptr || copyList_.selected() < 0 ||
        static_cast<size_t>(copyList_.selected()) >= copies_.size()) {
        return;
    }
    const PilotKeeper::Pilot& pilot = chosen->pilot;
    const PilotKeeper::Copy copy = copies_[static_cast<size_t>(copyList_.selected())].copy;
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

// The pointer leads into pilots_ and is valid only until reload replaces the rows. It is null when
// the list is empty or the index lies outside it.
const PilotsMenu::PilotRow* PilotsMenu::chosenPilot() const {
    const int index = pilotList_.selected();
    return index >= 0 && static_cast<size_t>(index) < pilots_.size() ? &pilots_[static_cast<size_t>(index)]
                                                                     : nullptr;
}

std::string PilotsMenu::standing(const std::optional<PilotFile>& file) const {
    if (!file) {
        return "Cannot be read";
    }
    // The file was read, but none of these fields came out of it. A single known field is enough
    // to show the full line.
    if (!file->name && !file->harId && !file->wins && !file->losses && !file->money) {
        return "Nothing in it reads as a pilot";
    }
    return file->nameText() + ", " + file->harText() + ", " + file->rankText() + ", " + file->recordText() +
           ", " + file->moneyText();
}

void PilotsMenu::render(WispWindow& window, int frame) {
    // Done before anything is drawn, since reload can change the view as well as the rows.
    if (parts.conf.omfPath() != loadedFolder_ || parts.games.pilots().passesDone() != seenPasses_) {
        reload();
    }
    const MenuFonts& fonts = parts.fonts;
    const int x = hintCoordX;
    const int y = hintCoordY;
    const std::string problem = parts.games.pilots().problem();

    if (view_ == View::PILOTS) {
        if (pilots_.empty()) {
            renderText(window, "No pilots yet", MenuList::lineX, MenuList::firstLineY, false, frame);
            window.showText(std::string(noPilots), fonts.smallFontGray, x, y);
            if (!problem.empty()) {
                window.showText(problem, fonts.smallFontRed, x, y + 32);
            }
            // Leaving here matters: the code below dereferences chosenPilot(), which is null for
            // an empty list.
            return;
        }
        pilotList_.draw(static_cast<int>(pilots_.size()), [&](int index, int top, bool highlighted) {
            const PilotRow& row = pilots_[static_cast<size_t>(index)];
            const bool deleted = !row.pilot.inGameFolder;
            // The name inside the file goes first; shownName stands in when the file or its name
            // could not be read.
            std::string label = row.file && row.file->name ? *row.file->name : row.pilot.shownName;
            if (deleted) {
                label += " (deleted)";
            }
            // Red: gone from the game folder, or not a whole pilot file there.
            const bool damaged = !row.pilot.problem.empty() || !row.file || !row.file->problem.empty();
            renderText(window, label, MenuList::lineX, top, highlighted, frame, deleted || damaged, index);
            const std::string right = row.pilot.shownName + "  " +
                                      (!row.pilot.problem.empty() ? row.pilot.problem
                                       : row.file                 ? shortStanding(*row.file)
                                                                  : std::string("Cannot be read"));
            window.showText(reversedText(right), fonts.smallFontYellow, standingX, top + 4,
                            TextAlignment::RIGHT);
        });
        const PilotRow& row = *chosenPilot();
        std::string first = row.pilot.shownName + ": ";
        first += row.pilot.problem.empty() ? standing(row.file) : row.pilot.problem;
        window.showText(first, fonts.smallFontSand, x, y);
        std::string second;
        if (row.file && row.file->tournament && !row.file->tournament->empty()) {
            second = "Tournament: " + *row.file->tournament + ". ";
        }
        second += row.pilot.copies.empty() ? std::string("No copy kept yet.")
                                           : copiesLine(row.pilot.copies.size()) + ": Select lists them.";
        if (!row.pilot.inGameFolder) {
            second += " Deleted from the game folder.";
        }
        window.showText(second, fonts.smallFontYellow, x, y + 16);
        // One line is shared by three texts: the outcome of the last action, then a problem of the
        // keeper, then one of the highlighted file.
        if (!message_.empty()) {
            window.showText(message_, messageIsProblem_ ? fonts.smallFontRed : fonts.smallFontYellow, x,
                            y + 32);
        } else if (!problem.empty()) {
            window.showText(problem, fonts.smallFontRed, x, y + 32);
        } else if (row.file && !row.file->problem.empty()) {
            window.showText(row.file->problem, fonts.smallFontRed, x, y + 32);
        }
        return;
    }

    // Outside the pilot list there is a chosen pilot, because reload and openCopies return to the
    // list when there is none.
    const PilotRow& pilot = *chosenPilot();
    window.showText("Copies of " + pilot.pilot.shownName + ", newest first", fonts.smallFontSand,
                    MenuList::lineX, MenuList::firstLineY - 18);
    copyList_.draw(static_cast<int>(copies_.size()), [&](int index, int top, bool highlighted) {
        const CopyRow& row = copies_[static_cast<size_t>(index)];
        renderText(window, row.copy.when, MenuList::lineX, top, highlighted, frame, false, index);
        window.showText(reversedText(row.file ? shortStanding(*row.file) : "Cannot be read"),
                        fonts.smallFontYellow, standingX, top + 4, TextAlignment::RIGHT);
    });
    const CopyRow& chosen = copies_[static_cast<size_t>(copyList_.selected())];
    // The question takes the place of the standing and the hint, while the copies stay visible
    // above it.
    if (view_ == View::CONFIRM) {
        window.showText("Restore " + pilot.pilot.shownName + " as kept at " + chosen.copy.when +
                            "?\nThe file in the game folder now is kept as a copy first.\n"
                            "Select (Enter, or the pad's first button) restores; any other input cancels.",
                        fonts.smallFontYellow, x, y);
        return;
    }
    window.showText(standing(chosen.file), fonts.smallFontSand, x, y);
    window.showText("Select restores this copy; Back returns to the pilots.", fonts.smallFontYellow, x,
                    y + 16);
    if (!message_.empty()) {
        window.showText(message_, messageIsProblem_ ? fonts.smallFontRed : fonts.smallFontYellow, x, y + 32);
    }
}

} // namespace wisp
