#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// One input of a dummy recording as the game sees it: one of player 2's six actions (the
// names of ControlMapping: "up", "down", "left", "right", "punch", "kick"), pressed or
// released, at a time from the start of the recording. Key numbers and pad ids never appear,
// so a recording plays with whatever player 2's bindings are when it is played.
struct DummyAction {
    std::string action;
    bool up = false;
    int64_t millis = 0;

    bool operator==(const DummyAction&) const = default;
};

// The actions a recording may hold, in ControlMapping's order.
inline constexpr std::array<std::string_view, 6> dummyActions = {"up",    "down",  "left",
                                                                 "right", "punch", "kick"};

// The longest recording kept: ten minutes.
inline constexpr int64_t maxDummyRecordingMillis = 10 * 60 * 1000;

// The file of one slot, "training/slot-N" beside the settings. Text, one line each:
//
//   wisp-dummy-slot 1
//   press up 0
//   release up 250
//
// A first line naming the format and its version, then one input a line: "press" or
// "release", the action and the milliseconds from the start (whole, not falling, at most ten
// minutes). Nothing else; a file that breaks any of this is refused whole.
inline constexpr std::string_view dummySlotHeader = "wisp-dummy-slot 1";
// A file of ten minutes of inputs at a few per frame stays far below this.
inline constexpr size_t maxDummySlotFileSize = 4 * 1024 * 1024;

std::string dummySlotText(const std::vector<DummyAction>& inputs);
// Throws FormatError naming the line at fault.
std::vector<DummyAction> parseDummySlot(std::string_view text);

// "training/slot-N" (N from 1) in `settingsFolder`.
std::filesystem::path dummySlotPath(const std::filesystem::path& settingsFolder, int slotIndex);

} // namespace wisp
