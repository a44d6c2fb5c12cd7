#pragma once

#include "gamelink/EmulatorMemory.h"
#include "gamelink/GameLink.h"
#include "gamelink/GameRecords.h"
#include "gamelink/ScreenHooks.h"
#include "platform/Clock.h"
#include "settings/ButtonMap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wisp {

// Training mode: position resets written into the game, the dummy's recording and playback
// on the loop's clock, and the secret robot selection.
//
// The recording lives as long as the program: a recording made in one training game can be
// played back in the next. Recording and playback live only as long as the DOSBox run they
// began in (stopActivity), and the dummy never keeps a key held: a recording stopped while
// inputs are held ends with their releases, and a playback that ends in any way hands back
// releases for whatever it pressed before anything else.
class Training {
public:
    Training(EmulatorMemory& memory, GameRecords& records, ScreenHooks& hooks, Clock& clock)
        : memory_(memory), records_(records), hooks_(hooks), clock_(clock) {}

    void setTrainingInputs(const BindingMap& mapping) { mapping_ = mapping; }
    // Acts on the first training binding `input` equals: resetLeft, resetCenter, resetRight,
    // record, playback. Nothing without training bindings.
    void getTrainingModeButton(const ButtonMap& input);

    void resetLeftSide();
    void resetCenter();
    void resetRightSide();
    void resetCharacters(bool hp, bool stun, bool state);

    void toggleDummyRecording();
    void recordInput(const ButtonMap& mappedButton, bool up);
    void recordingPlayback();
    // The recorded input due at `nowMillis`, at most one per call.
    std::optional<RecordedInput> doDummyPlayback(int64_t nowMillis);
    // When the next recorded input of a running playback falls due (a due release: long ago).
    std::optional<int64_t> nextDummyInputDue() const;
    // DOSBox ended or another game starts: a recording running ends (with its releases), a
    // playback stops. Keys still held for the dummy are the key injection's to let go; no
    // release is handed out for them any more.
    void stopActivity();

    void setDownCodes(std::optional<int32_t> p1, std::optional<int32_t> p2) {
        p1DownCode_ = p1;
        p2DownCode_ = p2;
    }
    // A key pressed while DOSBox runs: the secret selection for the player whose "down" key
    // it is (player 1 first).
    void getTrainingModeInput(int32_t code);
    // On the selection screen, a current selection of 5 becomes 10.
    void checkSecret(int64_t selectorAddress);

    bool dummyActive() const { return dummyActive_; }
    bool recordingActive() const { return recordingActive_; }
    int32_t dummyPlaybackIndex() const { return dummyPlaybackIndex_; }
    int64_t lastTimestamp() const { return lastTimestamp_; }
    const std::vector<RecordedInput>& recordedInputs() const { return recordedInputs_; }
    const std::optional<BindingMap>& mapping() const { return mapping_; }

private:
    void resetTo(uint32_t p1X, uint32_t p2X);
    // Ends the running recording: releases for the inputs it left pressed, at the stop time.
    void finishRecording();
    // Ends the running playback; the releases of what it holds are handed out next.
    void endPlayback();

    EmulatorMemory& memory_;
    GameRecords& records_;
    ScreenHooks& hooks_;
    Clock& clock_;

    bool dummyActive_ = false;
    bool recordingActive_ = false;
    int32_t dummyPlaybackIndex_ = -1;
    int64_t lastTimestamp_ = 0;
    std::vector<RecordedInput> recordedInputs_;
    // What the running playback has pressed and not yet released, and releases still to be
    // handed out for a playback that has ended.
    std::vector<ButtonMap> playbackHeld_;
    std::vector<ButtonMap> pendingReleases_;
    std::optional<BindingMap> mapping_;
    std::optional<int32_t> p1DownCode_;
    std::optional<int32_t> p2DownCode_;
};

} // namespace wisp
