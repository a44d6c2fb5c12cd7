#pragma once

#include "platform/ProcessMemory.h"
#include "settings/InputBinding.h"
#include "settings/TrainingActions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wisp {

// One input recorded for the training dummy: the binding as it was injected (already the
// dummy's), whether it was a release, and its delay in milliseconds from the start of the
// recording.
struct RecordedInput {
    InputBinding mappedButton;
    bool up = false;
    int64_t delay = 0;

    bool operator==(const RecordedInput&) const = default;
};

// What the game shows, for the window's live panel while DOSBox runs.
struct FighterStatus {
    uint16_t hp = 0;
    uint16_t hpMax = 0;
    uint32_t stun = 0;
    bool operator==(const FighterStatus&) const = default;
};

// Whether the game's memory inside DOSBox has been found: still looking, found, or given up
// on after a while of looking (the player is then told why); or, once found, DOSBox has shown
// no sign of life for a while (its machine's clock stands still or its memory is gone).
enum class LinkState { LOOKING, FOUND, NOT_FOUND, NOT_RESPONDING };

struct GameStatus {
    bool located = false;
    LinkState link = LinkState::LOOKING;
    // With NOT_FOUND: what the search saw, in words for the player.
    std::string notFoundWhy;
    bool matchRunning = false;
    std::array<FighterStatus, 2> fighters{};
    bool recording = false;
    bool playing = false;
    size_t recordedInputs = 0;
    // Index of the next input to play back.
    size_t playbackPosition = 0;
    // Delay of the last recorded input: the recording's length.
    int64_t recordingMillis = 0;
    // The dummy's slots (from 0): the current one, the one playing (-1: none), one bit per
    // slot holding a recording, and the first slot file problem.
    int currentSlot = 0;
    int playingSlot = -1;
    uint8_t filledSlots = 0;
    std::string slotProblem;
    // "once", "repeat" or "random".
    std::string playbackMode = "once";
    bool keepHealth = false;
    // One bit per training action (by its number) whose state is on: Training::isOn.
    uint32_t trainingOn = 0;
    bool operator==(const GameStatus&) const = default;
};

// What the application needs of the running game: finding its memory inside DOSBox, the
// state probes read from the emulated machine, the screen hooks that write into it, and the
// training mode. The application owns one. This base class is the link of a program that
// reads nothing: every probe is false and nothing is written; tests script it.
class GameLink {
public:
    virtual ~GameLink() = default;

    // --- One DOSBox run ---
    // Searches `memory` (DOSBox's) for the emulated machine; a no-op once found. The address
    // of emulated address 0 inside DOSBox when it was found on this call, else nothing.
    virtual std::optional<uint64_t> locate(ProcessMemory& /*memory*/) { return std::nullopt; }
    virtual bool located() const { return false; }
    // Whether the DOSBox that runs has stopped answering: its emulated machine, once found,
    // has shown no sign of life for a while. It may only be paused: it is never ended for it.
    virtual bool notResponding() const { return false; }
    // A DOSBox run begins; `throughLauncher` when the program started looks like a launcher
    // (a script, Flatpak, Snap) rather than the emulator itself. Whatever training was doing
    // stops: no game starts with the dummy active.
    virtual void processStarted(bool /*throughLauncher*/) {}
    // DOSBox has ended: its memory is forgotten (nothing is read or written until the next
    // run has been located), and recording and playback stop.
    virtual void processEnded() {}

    // A frame is drawn while DOSBox runs: the live panel and the probes and hooks read the
    // game between these two calls.
    virtual void frameStarted() {}
    virtual void frameEnded() {}

    // --- Probes and screen hooks ---
    virtual bool isMatchStarted() { return false; }
    virtual bool isVsScreen() { return false; }
    virtual bool isHarSelect() { return false; }

    virtual void vsScreenStarted() {}
    virtual void matchStarted() {}
    virtual void duringMatch() {}
    virtual void duringVs() {}
    virtual void duringSelect() {}

    // --- Training ---
    // Training mode starts: the dummy's slots play as player 2's bindings as they are now.
    virtual void trainingStarted() {}
    // A training action the player asked for while training mode is on.
    virtual void trainingAction(TrainingAction /*action*/) {}
    // The secret selection, for player 0 or 1 pressing "down": on the selection screen
    // (neither the versus screen nor a match), a current selection of 5 becomes 10. Read and
    // written through readByte and writeByte, so nothing happens before the game is found.
    void selectionDown(int player);
    // Whether the player's inputs are redirected to the dummy.
    virtual bool dummyActive() const { return false; }
    virtual bool recordingActive() const { return false; }
    // One input sent on the dummy's behalf while its recording runs (already the dummy's
    // binding); `up` for a release.
    virtual void recordInput(const InputBinding& /*mappedButton*/, bool /*up*/) {}
    // The recorded input due at `nowMillis` (the loop's clock), at most one per call.
    virtual std::optional<RecordedInput> doDummyPlayback(int64_t /*nowMillis*/) { return std::nullopt; }
    // When the next recorded input falls due, so that an idle loop wakes for it.
    virtual std::optional<int64_t> nextDummyInputDue() const { return std::nullopt; }

    // One byte of the emulated machine's memory; nothing while it is not found.
    virtual std::optional<uint8_t> readByte(uint32_t /*address*/) { return std::nullopt; }
    virtual void writeByte(uint32_t /*address*/, uint8_t /*value*/) {}

    // What the live panel shows; read once per drawn frame while DOSBox runs.
    virtual GameStatus status() { return {}; }
};

} // namespace wisp
