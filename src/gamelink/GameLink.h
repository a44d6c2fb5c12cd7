#pragma once

#include "settings/ButtonMap.h"

#include <cstdint>
#include <optional>

namespace wisp {

// One input recorded for the training dummy, due at `time` (milliseconds of the loop clock).
struct RecordedInput {
    ButtonMap input;
    bool release = false;
    int64_t time = 0;
};

// What the main loop needs of the running game: the state probes read from the emulated
// machine, the screen hooks that write into it, and the training dummy's playback. The
// application owns one; while the game's memory has not been found, every probe is false
// and nothing is written.
class GameLink {
public:
    virtual ~GameLink() = default;

    virtual bool isMatchStarted() { return false; }
    virtual bool isVsScreen() { return false; }
    virtual bool isHarSelect() { return false; }

    virtual void vsScreenStarted() {}
    virtual void matchStarted() {}
    virtual void duringMatch() {}
    virtual void duringVs() {}
    virtual void duringSelect() {}

    // The recorded input due at `nowMillis`, at most one per call.
    virtual std::optional<RecordedInput> doDummyPlayback(int64_t /*nowMillis*/) { return std::nullopt; }
    // When the next recorded input falls due, so that an idle loop wakes for it.
    virtual std::optional<int64_t> nextDummyInputDue() const { return std::nullopt; }
    // Training mode starts with these controls (reset, record, playback).
    virtual void setTrainingInputs(const BindingMap& /*trainingConfig*/) {}
    // Whether the player's inputs are redirected to the dummy.
    virtual bool dummyActive() const { return false; }

    // One byte of the emulated machine's memory; nothing while it is not found.
    virtual std::optional<uint8_t> readByte(uint32_t /*address*/) { return std::nullopt; }
    virtual void writeByte(uint32_t /*address*/, uint8_t /*value*/) {}
};

} // namespace wisp
