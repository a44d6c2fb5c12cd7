/*
 * Writes start positions, health and stun into the emulated game, and records and replays the
 * dummy's inputs. Recording and playback share lastTimestamp_ as their start time, so
 * toggleDummyRecording and recordingPlayback each end the other activity first. A recording fills
 * the current slot and is saved by finishRecording; a playback walks a slot by
 * dummyPlaybackIndex_, with doDummyPlayback giving out one input per call and nextDummyInputDue
 * telling when the next call is worthwhile. setDummyBindings has to come before loadSlots, because
 * the loader turns saved actions into the bindings known at that moment.
 */
#include "gamelink/Training.h"

#include "platform/Bytes.h"
#include "platform/Log.h"

#include <algorithm>
#include <string>
#include <utility>

namespace wisp {

namespace {

// Positions are in 1/256 pixel: 0xBE00 is 190 * 256, so y is 190 pixels.
constexpr uint32_t startY = 0xBE00;
constexpr uint8_t standingAnimation = 11;

// The action of player 2's that `binding` is in `bindings`, if any.
std::optional<std::string_view> actionOf(const BindingMap& bindings, const InputBinding& binding) {
    // If two actions share a binding, the one listed first in dummyActions wins. `contains` is
    // asked first so that an action without a binding is passed over.
    for (std::string_view action : dummyActions) {
        if (bindings.contains(action) && bindings.get(action) == binding) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace

void Training::act(TrainingAction action) {
    switch (action) {
    case TrainingAction::RESET_LEFT:
        resetLeftSide();
        break;
    case TrainingAction::RESET_CENTER:
        resetCenter();
        break;
    case TrainingAction::RESET_RIGHT:
        resetRightSide();
        break;
    case TrainingAction::RECORD:
        toggleDummyRecording();
        break;
    case TrainingAction::PLAYBACK:
        recordingPlayback();
        break;
    case TrainingAction::NEXT_SLOT:
        nextSlot();
        break;
    case TrainingAction::PLAYBACK_MODE:
        cyclePlaybackMode();
        break;
    case TrainingAction::KEEP_HEALTH:
        setKeepHealth(!keepHealth_);
        break;
    case TrainingAction::SWAP_SIDES:
        // Only the flag changes here; the fighters move at the next position reset.
        sidesSwapped_ = !sidesSwapped_;
        break;
    }
}

bool Training::isOn(TrainingAction action) const {
    switch (action) {
    case TrainingAction::RECORD:
        return recordingActive_;
    case TrainingAction::KEEP_HEALTH:
        return keepHealth_;
    case TrainingAction::SWAP_SIDES:
        return sidesSwapped_;
    case TrainingAction::RESET_LEFT:
    case TrainingAction::RESET_CENTER:
    case TrainingAction::RESET_RIGHT:
    case TrainingAction::PLAYBACK:
    case TrainingAction::NEXT_SLOT:
    case TrainingAction::PLAYBACK_MODE:
        break;
    }
    return false;
}

// RECORD is ignored here although isOn reports it, so restoring a kept state cannot start a
// recording or clear a slot.
void Training::setOn(TrainingAction action, bool on) {
    switch (action) {
    case TrainingAction::KEEP_HEALTH:
        setKeepHealth(on);
        break;
    case TrainingAction::SWAP_SIDES:
        sidesSwapped_ = on;
        break;
    case TrainingAction::RESET_LEFT:
    case TrainingAction::RESET_CENTER:
    case TrainingAction::RESET_RIGHT:
    case TrainingAction::RECORD:
    case TrainingAction::PLAYBACK:
    case TrainingAction::NEXT_SLOT:
    case TrainingAction::PLAYBACK_MODE:
        break;
    }
}

void Training::resetLeftSide() {
    // Player 2 stands at 50 pixels and 25/256, as the game's own start does.
    resetTo(0x1400, 0x3219);
}

void Training::resetCenter() {
    // 110 * 256 and 210 * 256: the fighters stand 100 pixels apart.
    resetTo(0x6E00, 0xD200);
}

void Training::resetRightSide() {
    // 270 and 300 pixels. Both values need more than 16 bits, which is why positions are carried
    // as uint32_t.
    resetTo(0x10E00, 0x12C00);
}

// Only the x targets are exchanged, as y is the same for both. With sides swapped, a left reset
// puts player 1 at 0x3219 and player 2 at 0x1400.
void Training::resetTo(uint32_t p1X, uint32_t p2X) {
    if (sidesSwapped_) {
        std::swap(p1X, p2X);
    }
    resetCharacters(true, true, true);
    memory_.writeMemoryInt(records_.p1har().posY(), startY);
    memory_.writeMemoryInt(records_.p2har().posY(), startY);
    memory_.writeMemoryInt(records_.p1har().posX(), p1X);
    memory_.writeMemoryInt(records_.p2har().posX(), p2X);
}

void Training::resetCharacters(bool hp, bool stun, bool state) {
    // The pointers are read again before pilotUsable judges them, and the hooks are told that they
    // belong to this run. A player whose pilot is refused keeps the old health, while the stun and
    // animation writes below still go ahead, as they go through p1har and p2har.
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
        memory_.writeMemoryByte(records_.p1har().anim(), standingAnimation);
        memory_.writeMemoryByte(records_.p2har().anim(), standingAnimation);
    }
}

// Returns at once when no recording runs, so callers need not check. The inputs are run through
// from the start to find what is still pressed: press A, press B, release A leaves B in `held`,
// and only B gets a release. A second press of a held input, or a release of one not held, changes
// nothing.
void Training::finishRecording() {
    if (!recordingActive_) {
        return;
    }
    std::vector<RecordedInput>& inputs = recording();
    std::vector<InputBinding> held;
    for (const RecordedInput& input : inputs) {
        auto at = std::find(held.begin(), held.end(), input.mappedButton);
        if (!input.up && at == held.end()) {
            held.push_back(input.mappedButton);
        } else if (input.up && at != held.end()) {
            held.erase(at);
        }
    }
    // The cap matters when the stop is noticed late: 200 ms past the limit, the releases still
    // carry the limit itself.
    int64_t delay = std::min(clock_.nowMillis() - lastTimestamp_, maxDummyRecordingMillis);
    for (const InputBinding& button : held) {
        inputs.push_back({button, true, delay});
    }
    dummyActive_ = false;
    recordingActive_ = false;
    // currentSlot_ must still be the recorded slot at this point, which is why nextSlot finishes
    // the recording before it moves on.
    saveSlot(currentSlot_);
}

// An index of -1 means that no playback runs. Releases are appended, since those of an earlier
// playback may still be waiting; with nothing held, none are added.
void Training::endPlayback() {
    dummyPlaybackIndex_ = -1;
    pendingReleases_.insert(pendingReleases_.end(), playbackHeld_.begin(), playbackHeld_.end());
    playbackHeld_.clear();
}

// The recording is finished first so that it is still saved. The held list is cleared directly,
// because endPlayback would queue its releases. Keeping health goes off as well, while the swapped
// sides, the playback mode and the current slot stay.
void Training::stopActivity() {
    finishRecording();
    dummyPlaybackIndex_ = -1;
    playbackHeld_.clear();
    pendingReleases_.clear();
    keepHealth_ = false;
    stunZeroSince_ = {};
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
    // Starting empties the slot in memory right away; its file changes only when the recording
    // finishes.
    Slot& slot = slots_[static_cast<size_t>(currentSlot_)];
    slot.inputs.clear();
    slot.problem.clear();
    slot.unreadable = false;
}

// The delay counts from the start of the recording, not from the previous input: inputs 100 ms and
// 250 ms after the start are stored as 100 and 250. An input that arrives past the limit is
// dropped.
void Training::recordInput(const InputBinding& mappedButton, bool up) {
    int64_t delay = clock_.nowMillis() - lastTimestamp_;
    if (recordingActive_ && delay > maxDummyRecordingMillis) {
        // Past the longest recording kept: it ends at its limit.
        finishRecording();
        return;
    }
    recording().push_back({mappedButton, up, delay});
}

bool Training::startRound(int64_t nowMillis) {
    if (playbackMode_ == PlaybackMode::RANDOM) {
        std::vector<int> filled;
        for (int slot = 0; slot < slotCount; ++slot) {
            if (!slots_[static_cast<size_t>(slot)].inputs.empty()) {
                filled.push_back(slot);
            }
        }
        // The distribution includes both ends, so its upper bound is size - 1, which would wrap
        // around for an empty list. The same slot may be drawn twice in a row.
        if (!filled.empty()) {
            std::uniform_int_distribution<size_t> pick(0, filled.size() - 1);
            playingSlot_ = filled[pick(random_)];
        } else {
            playingSlot_ = currentSlot_;
        }
    } else {
        playingSlot_ = currentSlot_;
    }
    dummyPlaybackIndex_ = 0;
    lastTimestamp_ = nowMillis;
    return !playing().empty();
}

void Training::recordingPlayback() {
    // Finishing first adds the closing releases, so ONCE and REPEAT can play the recording that
    // was running until now.
    finishRecording();
    if (playbackMode_ != PlaybackMode::ONCE && dummyPlaybackIndex_ != -1) {
        // A playback that repeats ends only when asked: the same key stops it.
        endPlayback();
        printLine("Playback finished");
        return;
    }
    // In ONCE mode a second press starts over from the first input; whatever the broken-off round
    // held is released ahead of it.
    endPlayback();
    startRound(clock_.nowMillis());
    printLine("Playback, " + std::to_string(playing().size()) + " recorded inputs");
}

std::optional<RecordedInput> Training::doDummyPlayback(int64_t nowMillis) {
    // Ends a recording at its limit even when no further input arrives to trigger the check in
    // recordInput.
    if (recordingActive_ && nowMillis - lastTimestamp_ >= maxDummyRecordingMillis) {
        finishRecording();
    }
    // Waiting releases come first, so a new round cannot press an input that the last one still
    // holds. Several releases take several calls.
    if (!pendingReleases_.empty()) {
        RecordedInput release{pendingReleases_.front(), true, 0};
        pendingReleases_.erase(pendingReleases_.begin());
        return release;
    }
    if (dummyPlaybackIndex_ == -1) {
        return std::nullopt;
    }
    const std::vector<RecordedInput>& inputs = playing();
    if (inputs.empty()) {
        dummyPlaybackIndex_ = -1;
        printLine("Playback finished");
        return std::nullopt;
    }
    const RecordedInput& input = inputs[static_cast<size_t>(dummyPlaybackIndex_)];
    // Delays are measured from the start of the round, so a late call delays one input without
    // shifting those after it.
    if (nowMillis - lastTimestamp_ < input.delay) {
        return std::nullopt;
    }
    RecordedInput due = input;
    // The held list is updated before the end of the round is checked, so that a press as the very
    // last input is also let go by endPlayback.
    auto held = std::find(playbackHeld_.begin(), playbackHeld_.end(), due.mappedButton);
    if (!due.up && held == playbackHeld_.end()) {
        playbackHeld_.push_back(due.mappedButton);
    } else if (due.up && held != playbackHeld_.end()) {
        playbackHeld_.erase(held);
    }
    ++dummyPlaybackIndex_;
    // A new round counts from the moment the last input went out: with inputs at 0, 400 and 1200
    // ms, rounds follow 1200 ms apart when calls are on time. Idle time after the last input is
    // not replayed.
    if (static_cast<size_t>(dummyPlaybackIndex_) == inputs.size()) {
        // Whatever the recording left pressed is let go.
        endPlayback();
        if (playbackMode_ == PlaybackMode::ONCE) {
            printLine("Playback finished");
        } else {
            // The next round starts once the releases are out.
            startRound(nowMillis);
        }
    }
    return due;
}

// Follows the order of checks in doDummyPlayback. With lastTimestamp_ at 5000 and a next delay of
// 300 the answer is 5300; a waiting release gives 0, a time already past.
std::optional<int64_t> Training::nextDummyInputDue() const {
    if (!pendingReleases_.empty()) {
        return 0;
    }
    std::optional<int64_t> due;
    if (dummyPlaybackIndex_ != -1) {
        const std::vector<RecordedInput>& inputs = playing();
        // The empty playback ends on the next pass.
        due = inputs.empty() ? lastTimestamp_
                             : lastTimestamp_ + inputs[static_cast<size_t>(dummyPlaybackIndex_)].delay;
    }
    // The recording limit is a due time too, so that the caller knows when doDummyPlayback has to
    // end the recording.
    if (recordingActive_) {
        int64_t limit = lastTimestamp_ + maxDummyRecordingMillis;
        due = due ? std::min(*due, limit) : limit;
    }
    return due;
}

void Training::cyclePlaybackMode() {
    // Relies on the enum values running from 0 to 2 without gaps: RANDOM gives (2 + 1) % 3 = 0,
    // which is ONCE. A fourth mode needs the 3 changed.
    playbackMode_ = static_cast<PlaybackMode>((static_cast<int32_t>(playbackMode_) + 1) % 3);
}

void Training::nextSlot() {
    finishRecording();
    endPlayback();
    currentSlot_ = (currentSlot_ + 1) % slotCount;
}

void Training::setDummyBindings(const BindingMap& player2) {
    // Each input goes once from old binding to action to new binding, so two actions that trade
    // keys are not mixed up. An input that matches no old action, or whose action the new bindings
    // lack, stays as it was.
    if (dummyBindings_) {
        // The same actions, now on the new bindings.
        for (Slot& slot : slots_) {
            for (RecordedInput& input : slot.inputs) {
                if (auto action = actionOf(*dummyBindings_, input.mappedButton);
                    action && player2.contains(*action)) {
                    input.mappedButton = player2.get(*action);
                }
            }
        }
    }
    dummyBindings_ = player2;
}

void Training::loadSlots(const std::filesystem::path& settingsFolder) {
    // Once this is set, saveSlot writes files; until then it returns without doing anything.
    slotFolder_ = settingsFolder;
    BindingMap bindings = dummyBindings_ ? *dummyBindings_ : getDefaultP2Config();
    for (int index = 0; index < slotCount; ++index) {
        Slot& slot = slots_[static_cast<size_t>(index)];
        slot = Slot{};
        std::filesystem::path file = dummySlotPath(settingsFolder, index);
        std::error_code ec;
        // symlink_status looks at the link itself, so a link whose target is gone still goes on to
        // be read, whereas a missing file just leaves the slot empty with no problem noted.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            continue;
        }
        // The try stands inside the loop, so one bad file does not keep the other slots from
        // loading.
        try {
            for (const DummyAction& action : parseDummySlot(readTextFile(file, maxDummySlotFileSize))) {
                slot.inputs.push_back({bindings.get(action.action), action.up, action.millis});
            }
        } catch (const std::exception& e) {
            slot.inputs.clear();
            slot.unreadable = true;
            slot.problem = "training/slot-" + std::to_string(index + 1) + " cannot be read";
            writeLog("Dummy slot " + std::to_string(index + 1) +
                     " is not used, its file cannot be read: " + e.what());
        }
    }
}

void Training::saveSlot(int index) {
    if (!slotFolder_) {
        return;
    }
    Slot& slot = slots_[static_cast<size_t>(index)];
    const BindingMap bindings = dummyBindings_ ? *dummyBindings_ : getDefaultP2Config();
    std::vector<DummyAction> actions;
    for (const RecordedInput& input : slot.inputs) {
        // Inputs that are none of player 2's six actions cannot be played from a file.
        if (auto action = actionOf(bindings, input.mappedButton)) {
            actions.push_back({std::string(*action), input.up, input.delay});
        }
    }
    std::filesystem::path file = dummySlotPath(*slotFolder_, index);
    try {
        std::filesystem::create_directories(file.parent_path());
        // If saving fails, the recording stays in memory and can still be played.
        writeFileAtomic(file, dummySlotText(actions));
        slot.problem.clear();
    } catch (const std::exception& e) {
        slot.problem = "training/slot-" + std::to_string(index + 1) + " could not be saved";
        writeLog("Dummy slot " + std::to_string(index + 1) + " could not be saved: " + e.what());
    }
}

// The timers restart on each call, so time gathered before a change does not count towards a
// refill.
void Training::setKeepHealth(bool on) {
    keepHealth_ = on;
    stunZeroSince_ = {};
}

void Training::keepHealthStep(int64_t nowMillis) {
    if (!keepHealth_ || !memory_.located()) {
        return;
    }
    const std::array<int64_t, 2> pointers = {gameAddress::p1PilotPointer, gameAddress::p2PilotPointer};
    const std::array<const HarStruct*, 2> hars = {&records_.p1har(), &records_.p2har()};
    for (size_t i = 0; i < 2; ++i) {
        std::optional<int64_t>& since = stunZeroSince_[i];
        // The pointer is read from the game on each call, so the step does not depend on an
        // earlier readPilotPointers.
        PilotStruct pilot{memory_.readMemoryInt(pointers[i])};
        if (!pilot.usable()) {
            since.reset();
            continue;
        }
        uint16_t hp = memory_.readMemoryShort(pilot.hp());
        uint16_t hpMax = memory_.readMemoryShort(pilot.hpMax());
        if (hp >= hpMax || memory_.readMemoryInt(hars[i]->stun()) != 0) {
            since.reset();
            continue;
        }
        // If the condition is first met at 1000 ms, the refill comes with the first call from 1500
        // ms on. Any stun seen in between clears `since` above, and the wait begins anew.
        if (!since) {
            since = nowMillis;
        } else if (nowMillis - *since >= healthRefillAfterMillis) {
            memory_.writeMemoryShort(pilot.hp(), hpMax);
            since.reset();
        }
    }
}

} // namespace wisp
