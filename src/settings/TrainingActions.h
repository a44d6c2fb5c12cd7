#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wisp {

// What the player can ask of training mode. Each action has one row in trainingActions; what
// it does is Training::act's, which the compiler holds to cover every action.
enum class TrainingAction {
    RESET_LEFT,
    RESET_CENTER,
    RESET_RIGHT,
    RECORD,
    PLAYBACK,
    NEXT_SLOT,
    PLAYBACK_MODE,
    KEEP_HEALTH,
    SWAP_SIDES,
};

// One training action as the settings, the Controls tab and the training panel know it.
struct TrainingActionRow {
    TrainingAction action;
    // Its binding's name under "trainingConfig" in the settings file.
    std::string_view name;
    // Its default binding: an SDL 1.2 key number and that key's name.
    int32_t defaultKey;
    std::string_view defaultKeyName;
    // Its row in the Controls tab's training list (from 0) and its label there.
    int controlsRow;
    std::string_view controlsLabel;
    // Its line on the training panel; `panelLabelOn`, when given, while the action's state is
    // on (recording, health kept full).
    std::string_view panelLabel;
    std::string_view panelLabelOn = {};
    // For an action that turns a state on and off: the key of "wispextra.json" the state is
    // kept under from one start of the program to the next (1: on); empty: not kept.
    std::string_view keptAs = {};
};

// In the order a pressed binding is matched (the first action it is bound to acts), the
// settings file lists them and the training panel shows them.
inline constexpr std::array<TrainingActionRow, 9> trainingActions = {{
    {TrainingAction::RESET_LEFT, "resetLeft", 282, "F1", 3, "Reset (Left)", "Reset left side"},
    {TrainingAction::RESET_CENTER, "resetCenter", 283, "F2", 2, "Reset", "Reset center"},
    {TrainingAction::RESET_RIGHT, "resetRight", 284, "F3", 4, "Reset (Right)", "Reset right side"},
    {TrainingAction::RECORD, "record", 285, "F4", 0, "Dummy Record", "Record dummy", "Stop recording"},
    {TrainingAction::PLAYBACK, "playback", 286, "F5", 1, "Dummy Playback", "Play back dummy"},
    {TrainingAction::NEXT_SLOT, "nextSlot", 287, "F6", 5, "Next Dummy Slot", "Next dummy slot"},
    {TrainingAction::PLAYBACK_MODE, "playbackMode", 288, "F7", 6, "Playback Mode", "Playback mode"},
    {TrainingAction::KEEP_HEALTH, "keepHealth", 289, "F8", 7, "Keep Health Full", "Keep health full",
     "Stop keeping health full"},
    {TrainingAction::SWAP_SIDES, "swapSides", 290, "F9", 8, "Swap Sides", "Swap sides", "Usual sides",
     "swapSides"},
}};

// The row of `action`.
const TrainingActionRow& trainingActionRow(TrainingAction action);
// The row shown at `row` of the Controls tab's training list; nothing outside the list.
const TrainingActionRow* trainingActionAtControlsRow(int row);
// The action whose binding is named `name` in the settings file.
std::optional<TrainingAction> trainingActionNamed(std::string_view name);

} // namespace wisp
