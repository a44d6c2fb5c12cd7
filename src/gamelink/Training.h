#pragma once

#include "gamelink/DummySlot.h"
#include "gamelink/EmulatorMemory.h"
#include "gamelink/GameLink.h"
#include "gamelink/GameRecords.h"
#include "gamelink/ScreenHooks.h"
#include "platform/Clock.h"
#include "settings/InputBinding.h"
#include "settings/TrainingActions.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wisp {

// How a playback runs: once; again and again until stopped; again and again, each round
// from a slot drawn at random among those holding a recording.
enum class PlaybackMode : int32_t { ONCE = 0, REPEAT = 1, RANDOM = 2 };

// Training mode: position resets written into the game, and the dummy's recording and
// playback on the loop's clock.
//
// The recording lives as long as the program: a recording made in one training game can be
// played back in the next. Recording and playback live only as long as the DOSBox run they
// began in (stopActivity), and the dummy never keeps a key held: a recording stopped while
// inputs are held ends with their releases, and a playback that ends in any way hands back
// releases for whatever it pressed before anything else.
//
// The dummy has eight slots; recording and playback use the current one. With a slot folder
// set, each slot is kept in a file there (see DummySlot.h) as player 2's actions: written
// when its recording ends, read by loadSlots. A file that cannot be read leaves its slot
// empty and marked, and is not written over until that slot is recorded again.
class Training {
public:
    Training(EmulatorMemory& memory, GameRecords& records, ScreenHooks& hooks, Clock& clock)
        : memory_(memory), records_(records), hooks_(hooks), clock_(clock) {}

    // Does what the player asked for with one of the training bindings.
    void act(TrainingAction action);
    // Whether the state that `action` turns on and off is on (false for the other actions).
    bool isOn(TrainingAction action) const;
    // Sets that state, as it was kept from an earlier run; the other actions ignore it.
    void setOn(TrainingAction action, bool on);

    void resetLeftSide();
    void resetCenter();
    void resetRightSide();
    void resetCharacters(bool hp, bool stun, bool state);

    void toggleDummyRecording();
    void recordInput(const InputBinding& mappedButton, bool up);
    void recordingPlayback();
    // The recorded input due at `nowMillis`, at most one per call.
    std::optional<RecordedInput> doDummyPlayback(int64_t nowMillis);
    // When the next recorded input of a running playback falls due (a due release: long ago).
    std::optional<int64_t> nextDummyInputDue() const;
    // DOSBox ended or another game starts: a recording running ends (with its releases), a
    // playback stops. Keys still held for the dummy are the key injection's to let go; no
    // release is handed out for them any more.
    void stopActivity();

    bool dummyActive() const { return dummyActive_; }
    bool recordingActive() const { return recordingActive_; }
    int32_t dummyPlaybackIndex() const { return dummyPlaybackIndex_; }
    int64_t lastTimestamp() const { return lastTimestamp_; }
    // The current slot's recording.
    const std::vector<RecordedInput>& recordedInputs() const { return slotInputs(currentSlot_); }

    static constexpr int slotCount = 8;
    // Player 2's bindings: what a recording's inputs are saved as, and what a loaded
    // recording plays as. The slots in memory follow a change.
    void setDummyBindings(const BindingMap& player2);
    // Reads every slot's file from `folder`'s "training" folder, and keeps writing there.
    void loadSlots(const std::filesystem::path& settingsFolder);
    // Moves to the next slot (after the last, the first). A recording running ends first, a
    // playback stops.
    void nextSlot();
    int currentSlot() const { return currentSlot_; }
    // The slot being played back, or -1.
    int playingSlot() const { return dummyPlaybackIndex_ >= 0 ? playingSlot_ : -1; }
    const std::vector<RecordedInput>& slotInputs(int slot) const {
        return slots_.at(static_cast<size_t>(slot)).inputs;
    }
    // Why a slot's file cannot be used (unreadable, or not written); empty when fine.
    const std::string& slotProblem(int slot) const { return slots_.at(static_cast<size_t>(slot)).problem; }

    PlaybackMode playbackMode() const { return playbackMode_; }
    void setPlaybackMode(PlaybackMode mode) { playbackMode_ = mode; }
    // once, repeat, random, once, ...
    void cyclePlaybackMode();
    void seedRandom(uint32_t seed) { random_.seed(seed); }

    // Health kept full: after a hit, once a fighter's stun has stayed 0 for half a second, its
    // health is set back to its maximum. keepHealthStep runs once per frame of a match.
    static constexpr int64_t healthRefillAfterMillis = 500;
    bool keepHealth() const { return keepHealth_; }

    // Sides swapped: the position resets put player 1 where player 2 would stand and player 2
    // where player 1 would. Kept when DOSBox ends.
    bool sidesSwapped() const { return sidesSwapped_; }
    void setKeepHealth(bool on);
    void keepHealthStep(int64_t nowMillis);

private:
    void resetTo(uint32_t p1X, uint32_t p2X);
    // Ends the running recording: releases for the inputs it left pressed, at the stop time.
    void finishRecording();
    // Ends the running playback; the releases of what it holds are handed out next.
    void endPlayback();
    // Starts a round of playback from the slot the mode picks; false when there is none.
    bool startRound(int64_t nowMillis);
    void saveSlot(int slot);
    std::vector<RecordedInput>& recording() { return slots_[static_cast<size_t>(currentSlot_)].inputs; }
    const std::vector<RecordedInput>& playing() const {
        return slots_[static_cast<size_t>(playingSlot_)].inputs;
    }

    struct Slot {
        std::vector<RecordedInput> inputs;
        std::string problem;
        // Its file could not be read: it is not written until the slot is recorded again.
        bool unreadable = false;
    };

    EmulatorMemory& memory_;
    GameRecords& records_;
    ScreenHooks& hooks_;
    Clock& clock_;

    bool dummyActive_ = false;
    bool recordingActive_ = false;
    int32_t dummyPlaybackIndex_ = -1;
    int64_t lastTimestamp_ = 0;
    std::array<Slot, slotCount> slots_;
    int currentSlot_ = 0;
    int playingSlot_ = 0;
    PlaybackMode playbackMode_ = PlaybackMode::ONCE;
    std::mt19937 random_{std::random_device{}()};
    std::optional<BindingMap> dummyBindings_;
    std::optional<std::filesystem::path> slotFolder_;
    bool keepHealth_ = false;
    bool sidesSwapped_ = false;
    // Per fighter: since when its stun has been 0 while its health was short.
    std::array<std::optional<int64_t>, 2> stunZeroSince_{};
    // What the running playback has pressed and not yet released, and releases still to be
    // handed out for a playback that has ended.
    std::vector<InputBinding> playbackHeld_;
    std::vector<InputBinding> pendingReleases_;
};

} // namespace wisp
