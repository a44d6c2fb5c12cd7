#pragma once

#include "gamelink/EmulatorMemory.h"
#include "gamelink/GameRecords.h"
#include "settings/WispConf.h"

#include <array>
#include <cstdint>
#include <optional>

namespace wisp {

// What Wisp writes into the game as it moves between its screens: the pilots' names and
// colours from the settings, and their enhancement levels.
//
// Pilot records are found through pointers the game keeps; a pointer of 0, or one whose
// fields would fall outside the emulated memory, makes Wisp leave that pilot's record
// alone (noted in the log once per DOSBox run).
class ScreenHooks {
public:
    // Byte offsets into the palettes of each player's three colours (primary, secondary,
    // tertiary).
    static constexpr std::array<std::array<int64_t, 3>, 2> colorSlots = {{{96, 48, 0}, {240, 192, 144}}};

    ScreenHooks(EmulatorMemory& memory, GameRecords& records, WispConf& settings)
        : memory_(memory), records_(records), settings_(settings) {}

    // A new DOSBox run has been located: the pilot pointers of the last run are stale.
    void newRun();

    void vsScreenStarted();
    void matchStarted();
    void duringMatch() {}
    void duringVs();
    // `harSelect`: the robot selection probe's answer on this frame.
    void duringSelect(bool harSelect);

    // One colour ramp into both palettes at byte offset `startIndex`.
    void setPlayerColor(int64_t startIndex, uint8_t r, uint8_t g, uint8_t b);

    // The pilot pointers have been read in this run (by a versus screen or a reset).
    void notePilotPointersRead() { pilotsRead_ = true; }
    // Whether the pilot of `player` (0 or 1) may be written; logs a refusal once per run.
    bool pilotUsable(int player);

    int32_t skip() const { return skip_; }
    void setSkipForTest(int32_t skip) { skip_ = skip; }

private:
    void writeNamesAndColors();
    void writeNameAndColors(int player);
    void writeColors(int player);
    bool hasName(int player) const;

    EmulatorMemory& memory_;
    GameRecords& records_;
    WispConf& settings_;
    // Shared by the selection and versus hooks, never reset.
    int32_t skip_ = 0;
    bool pilotsRead_ = false;
    std::array<bool, 2> pilotRefusalLogged_{};
    std::array<bool, 2> colorRefusalLogged_{};
};

// The three colours of a colour list, or nothing when it has fewer than three entries or
// one of the first three is not colour text (six hex digits).
std::optional<std::array<std::array<uint8_t, 3>, 3>> playerColors(const std::vector<std::string>& colors);

} // namespace wisp
