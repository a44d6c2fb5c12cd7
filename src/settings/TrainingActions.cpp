/*
 * Finds training actions by value, by Controls row or by settings name, with a linear scan of the
 * constant table. A compile-time check rules out repeated keys, so the first match is the one
 * match.
 */
#include "settings/TrainingActions.h"

#include <stdexcept>

namespace wisp {

namespace {

// Each action once, each Controls row once: checked where the table is read.
constexpr bool tableIsWhole() {
    for (size_t i = 0; i < trainingActions.size(); ++i) {
        bool rowFound = false;
        for (size_t j = 0; j < trainingActions.size(); ++j) {
            if (j != i && (trainingActions[j].action == trainingActions[i].action ||
                           trainingActions[j].name == trainingActions[i].name ||
                           trainingActions[j].controlsRow == trainingActions[i].controlsRow)) {
                return false;
            }
            rowFound = rowFound || trainingActions[j].controlsRow == static_cast<int>(i);
        }
        // Nine distinct actions below 9 are exactly the values 0 to 8; finding each i among nine
        // rows does the same for the Controls rows.
        if (!rowFound || static_cast<size_t>(trainingActions[i].action) >= trainingActions.size()) {
            return false;
        }
    }
    return true;
}
static_assert(tableIsWhole(),
              "every training action has one row, and the Controls rows run from 0 without gaps");

} // namespace

const TrainingActionRow& trainingActionRow(TrainingAction action) {
    for (const TrainingActionRow& row : trainingActions) {
        if (row.action == action) {
            return row;
        }
    }
    // A reference cannot say "no row", so a value outside the table throws here, while the lookups
    // by row and by name return an empty result.
    throw std::out_of_range("A training action without a row");
}

const TrainingActionRow* trainingActionAtControlsRow(int row) {
    for (const TrainingActionRow& action : trainingActions) {
        if (action.controlsRow == row) {
            return &action;
        }
    }
    return nullptr;
}

std::optional<TrainingAction> trainingActionNamed(std::string_view name) {
    for (const TrainingActionRow& row : trainingActions) {
        if (row.name == name) {
            return row.action;
        }
    }
    return std::nullopt;
}

} // namespace wisp
