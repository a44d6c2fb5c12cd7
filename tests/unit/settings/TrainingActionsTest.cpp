/*
 * Compares the table of training actions with a second, hand-written copy, so that a changed name,
 * default key, Controls row or Controls label makes a test fail. Some tests walk kActions and look
 * each action up by name, by action and by Controls row. Others walk trainingActions itself, to
 * check the mapping onto a BindingMap and that the default keys differ.
 */
#include "settings/TrainingActions.h"
#include "settings/InputBinding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wisp {
namespace {

// The values are given by position, so this depends on the field order type, controlId, sdlKey,
// name, axisId, direction.
InputBinding keyMap(int32_t sdlKey, std::string name) {
    return InputBinding{ControlType::KEY, -1, sdlKey, std::move(name), -1, 0};
}

// What the settings file and the Controls tab have always called each action: the names stay
// as files written by earlier versions have them.
struct ActionCase {
    TrainingAction action;
    std::string name;
    int32_t key;
    std::string keyName;
    int controlsRow;
    std::string controlsLabel;
};

// Listed in the order of the settings file, which is not that of the Controls tab: resetLeft comes
// first here but sits in row 3, while row 0 belongs to record.
const std::vector<ActionCase> kActions = {
    {TrainingAction::RESET_LEFT, "resetLeft", 282, "F1", 3, "Reset (Left)"},
    {TrainingAction::RESET_CENTER, "resetCenter", 283, "F2", 2, "Reset"},
    {TrainingAction::RESET_RIGHT, "resetRight", 284, "F3", 4, "Reset (Right)"},
    {TrainingAction::RECORD, "record", 285, "F4", 0, "Dummy Record"},
    {TrainingAction::PLAYBACK, "playback", 286, "F5", 1, "Dummy Playback"},
    {TrainingAction::NEXT_SLOT, "nextSlot", 287, "F6", 5, "Next Dummy Slot"},
    {TrainingAction::PLAYBACK_MODE, "playbackMode", 288, "F7", 6, "Playback Mode"},
    {TrainingAction::KEEP_HEALTH, "keepHealth", 289, "F8", 7, "Keep Health Full"},
    {TrainingAction::SWAP_SIDES, "swapSides", 290, "F9", 8, "Swap Sides"},
};

TEST(TrainingActionsTest, DefaultBindingsInTheSettingsFilesOrder) {
    BindingMap defaults = getDefaultTrainingConfig();
    // Fatal, because the loop indexes kActions while walking the defaults.
    ASSERT_EQ(defaults.size(), kActions.size());
    size_t i = 0;
    for (const auto& [name, binding] : defaults) {
        SCOPED_TRACE(kActions[i].name);
        EXPECT_EQ(name, kActions[i].name);
        EXPECT_EQ(binding, keyMap(kActions[i].key, kActions[i].keyName));
        ++i;
    }
}

TEST(TrainingActionsTest, EachActionIsFoundByItsNameItsRowAndItsControlsRow) {
    ASSERT_EQ(trainingActions.size(), kActions.size());
    for (const ActionCase& c : kActions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trainingActionNamed(c.name), c.action);
        EXPECT_EQ(trainingActionRow(c.action).name, c.name);
        const TrainingActionRow* row = trainingActionAtControlsRow(c.controlsRow);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->action, c.action);
        EXPECT_EQ(row->controlsLabel, c.controlsLabel);
        EXPECT_FALSE(row->panelLabel.empty());
    }
    // Unknown names give an empty optional and rows outside the table a null pointer. With nine
    // actions the last row is 8, so the size itself is the first row too many.
    EXPECT_EQ(trainingActionNamed("taunt"), std::nullopt);
    EXPECT_EQ(trainingActionAtControlsRow(-1), nullptr);
    EXPECT_EQ(trainingActionAtControlsRow(static_cast<int>(kActions.size())), nullptr);
}

TEST(TrainingActionsTest, TheMappingReadsAndWritesEachActionsOwnBinding) {
    for (const TrainingActionRow& row : trainingActions) {
        SCOPED_TRACE(std::string(row.name));
        // A new map per action, so each write is checked against untouched defaults. The size
        // check shows that set() replaced the existing entry and did not add one under another
        // name.
        BindingMap map = getDefaultTrainingConfig();
        TrainingMapping mapping(map);
        EXPECT_EQ(mapping.get(row.action), keyMap(row.defaultKey, std::string(row.defaultKeyName)));
        mapping.set(row.action, keyMap(1, "x"));
        EXPECT_EQ(map.get(row.name), keyMap(1, "x"));
        EXPECT_EQ(map.size(), trainingActions.size());
    }
}

TEST(TrainingActionsTest, NoTwoActionsShareADefaultKey) {
    std::set<int32_t> keys;
    for (const TrainingActionRow& row : trainingActions) {
        // insert() reports false in second when the key is already there, so a failure names the
        // later of the two actions.
        EXPECT_TRUE(keys.insert(row.defaultKey).second) << row.name;
    }
}

} // namespace
} // namespace wisp
