#include "gamelink/Training.h"

#include "platform/Log.h"

#include <algorithm>
#include <string>

namespace wisp {

namespace {

constexpr uint32_t kStartY = 0xBE00;
constexpr uint8_t kStandingAnimation = 11;

} // namespace

void Training::getTrainingModeButton(const ButtonMap& input) {
    if (!mapping_) {
        return;
    }
    auto is = [&](const char* key) { return mapping_->contains(key) && mapping_->get(key) == input; };
    if (is("resetLeft")) {
        resetLeftSide();
    } else if (is("resetCenter")) {
        resetCenter();
    } else if (is("resetRight")) {
        resetRightSide();
    } else if (is("record")) {
        toggleDummyRecording();
    } else if (is("playback")) {
        recordingPlayback();
    }
}

void Training::resetLeftSide() {
    // Player 2 stands at 50 pixels and 25/256, as the game's own start does.
    resetTo(0x1400, 0x3219);
}

void Training::resetCenter() {
    resetTo(0x6E00, 0xD200);
}

void Training::resetRightSide() {
    resetTo(0x10E00, 0x12C00);
}

void Training::resetTo(uint32_t p1X, uint32_t p2X) {
    resetCharacters(true, true, true);
    memory_.writeMemoryInt(records_.p1har().posY(), kStartY);
    memory_.writeMemoryInt(records_.p2har().posY(), kStartY);
    memory_.writeMemoryInt(records_.p1har().posX(), p1X);
    memory_.writeMemoryInt(records_.p2har().posX(), p2X);
}

void Training::resetCharacters(bool hp, bool stun, bool state) {
    records_.readPilotPointers();
    hooks_.notePilotPointersRead();
    if (hp) {
        for (int player = 0; player < 2; ++player) {
            if (!hooks_.pilotUsable(player)) {
                continue;
            }
            const PilotStruct& pilot = player == 0 ? records_.p1struct() : records_.p2struct();
            memory_.writeMemoryShort(pilot.hp(), memory_.readMemoryShort(pilot.hpMax()));
        }
    }
    if (stun) {
        memory_.writeMemoryInt(records_.p1har().stun(), 0);
        memory_.writeMemoryInt(records_.p2har().stun(), 0);
    }
    if (state) {
        memory_.writeMemoryByte(records_.p1har().anim(), kStandingAnimation);
        memory_.writeMemoryByte(records_.p2har().anim(), kStandingAnimation);
    }
}

void Training::finishRecording() {
    if (!recordingActive_) {
        return;
    }
    std::vector<ButtonMap> held;
    for (const RecordedInput& input : recordedInputs_) {
        auto at = std::find(held.begin(), held.end(), input.mappedButton);
        if (!input.up && at == held.end()) {
            held.push_back(input.mappedButton);
        } else if (input.up && at != held.end()) {
            held.erase(at);
        }
    }
    int64_t delay = clock_.nowMillis() - lastTimestamp_;
    for (const ButtonMap& button : held) {
        recordedInputs_.push_back({button, true, delay});
    }
    dummyActive_ = false;
    recordingActive_ = false;
}

void Training::endPlayback() {
    dummyPlaybackIndex_ = -1;
    pendingReleases_.insert(pendingReleases_.end(), playbackHeld_.begin(), playbackHeld_.end());
    playbackHeld_.clear();
}

void Training::stopActivity() {
    finishRecording();
    dummyPlaybackIndex_ = -1;
    playbackHeld_.clear();
    pendingReleases_.clear();
}

void Training::toggleDummyRecording() {
    endPlayback();
    if (recordingActive_) {
        finishRecording();
        return;
    }
    dummyActive_ = true;
    recordingActive_ = true;
    lastTimestamp_ = clock_.nowMillis();
    recordedInputs_.clear();
}

void Training::recordInput(const ButtonMap& mappedButton, bool up) {
    recordedInputs_.push_back({mappedButton, up, clock_.nowMillis() - lastTimestamp_});
}

void Training::recordingPlayback() {
    finishRecording();
    endPlayback();
    printLine("Playback, " + std::to_string(recordedInputs_.size()) + " recorded inputs");
    dummyPlaybackIndex_ = 0;
    lastTimestamp_ = clock_.nowMillis();
}

std::optional<RecordedInput> Training::doDummyPlayback(int64_t nowMillis) {
    if (!pendingReleases_.empty()) {
        RecordedInput release{pendingReleases_.front(), true, 0};
        pendingReleases_.erase(pendingReleases_.begin());
        return release;
    }
    if (dummyPlaybackIndex_ == -1) {
        return std::nullopt;
    }
    if (recordedInputs_.empty()) {
        dummyPlaybackIndex_ = -1;
        printLine("Playback finished");
        return std::nullopt;
    }
    const RecordedInput& input = recordedInputs_[static_cast<size_t>(dummyPlaybackIndex_)];
    if (nowMillis - lastTimestamp_ < input.delay) {
        return std::nullopt;
    }
    RecordedInput due = input;
    auto held = std::find(playbackHeld_.begin(), playbackHeld_.end(), due.mappedButton);
    if (!due.up && held == playbackHeld_.end()) {
        playbackHeld_.push_back(due.mappedButton);
    } else if (due.up && held != playbackHeld_.end()) {
        playbackHeld_.erase(held);
    }
    ++dummyPlaybackIndex_;
    if (static_cast<size_t>(dummyPlaybackIndex_) == recordedInputs_.size()) {
        // Whatever the recording left pressed is let go.
        endPlayback();
        printLine("Playback finished");
    }
    return due;
}

std::optional<int64_t> Training::nextDummyInputDue() const {
    if (!pendingReleases_.empty()) {
        return 0;
    }
    if (dummyPlaybackIndex_ == -1) {
        return std::nullopt;
    }
    if (recordedInputs_.empty()) {
        // The empty playback ends on the next pass.
        return lastTimestamp_;
    }
    return lastTimestamp_ + recordedInputs_[static_cast<size_t>(dummyPlaybackIndex_)].delay;
}

void Training::getTrainingModeInput(int32_t code) {
    if (p1DownCode_ && code == *p1DownCode_) {
        checkSecret(gameAddress::kP1SelectionCursor);
    } else if (p2DownCode_ && code == *p2DownCode_) {
        checkSecret(gameAddress::kP2SelectionCursor);
    }
}

void Training::checkSecret(int64_t selectorAddress) {
    if (records_.isVsScreen() || records_.isMatchStarted()) {
        return;
    }
    if (memory_.readMemoryByte(selectorAddress) == 5) {
        memory_.writeMemoryByte(selectorAddress, 10);
    }
}

} // namespace wisp
