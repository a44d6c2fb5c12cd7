/*
 * Finds the emulated machine in DOSBox's memory, keeps checking that it is still there and its
 * clock still moves, and builds the status shown to the player. Each run begins with
 * processStarted, which clears what the last run left; locate is then called repeatedly and
 * attaches memory_ once a search succeeds. The records, screen hooks and training all work through
 * that one memory_, so detaching it cuts them off together. Training settings are loaded in the
 * constructor and written back after each training action.
 */
#include "gamelink/LiveGameLink.h"

#include "platform/Log.h"
#include "platform/SystemError.h"

#include <array>

namespace wisp {

namespace {

// Where a training action's state is kept in "wispextra.json".
IntSetting keptSetting(const TrainingActionRow& row) {
    // Loading and keeping both go through this, so a state is read back under the name it was
    // written under.
    return IntSetting{row.keptAs, 0, 0, 1};
}

// Missing marks and a search without a finding share the last text. An error number of 0 means the
// system gave no reason, so it is not turned into a system message.
std::string notFoundReason(const SearchOutcome& outcome, bool throughLauncher) {
    switch (outcome.finding) {
    case SearchFinding::MEMORY_UNREADABLE:
        return "DOSBox's memory cannot be read: " +
               (outcome.error != 0 ? systemErrorText(outcome.error) : std::string("no reason given"));
    case SearchFinding::NO_BLOCK:
        return throughLauncher
                   ? "The program started is not DOSBox itself (a launcher script, Flatpak or Snap)"
                   : "No block of DOSBox's memory has the emulated machine's size";
    case SearchFinding::MARKS_MISSING:
    case SearchFinding::NONE:
        break;
    }
    return "The emulated machine's BIOS marks are not in DOSBox's memory";
}

// The system's facts about the mapping that holds the emulated machine's address 0 at `entry`.
std::string regionFacts(ProcessMemory& memory, uint64_t entry) {
    const std::string facts = memory.describeRegion(entry);
    return "address 0 at " + std::to_string(entry) + ": " + (facts.empty() ? "in no mapping" : facts);
}

} // namespace

LiveGameLink::LiveGameLink(WispConf& settings, Clock& clock, ExtraSettings* extra)
    : settings_(settings), extra_(extra), clock_(clock), records_(memory_),
      hooks_(memory_, records_, settings), training_(memory_, records_, hooks_, clock) {
    // One attempt a frame while DOSBox starts: each stays well inside a frame.
    search_.setTimeBudget(std::chrono::milliseconds(2));
    training_.setDummyBindings(settings.p2Config().map());
    training_.loadSlots(settings.location().parent_path());
    if (extra_ != nullptr) {
        // A kept text that matches no known mode changes nothing: training stays in the mode it
        // started with.
        std::string mode = extra_->get(playbackModeSetting);
        for (PlaybackMode known : {PlaybackMode::ONCE, PlaybackMode::REPEAT, PlaybackMode::RANDOM}) {
            if (mode == playbackModeName(known)) {
                training_.setPlaybackMode(known);
            }
        }
        for (const TrainingActionRow& row : trainingActions) {
            if (!row.keptAs.empty()) {
                training_.setOn(row.action, extra_->get(keptSetting(row)) != 0);
            }
        }
    }
}

std::string_view LiveGameLink::playbackModeName(PlaybackMode mode) {
    switch (mode) {
    case PlaybackMode::REPEAT:
        return "repeat";
    case PlaybackMode::RANDOM:
        return "random";
    case PlaybackMode::ONCE:
        break;
    }
    return "once";
}

void LiveGameLink::trainingStarted() {
    training_.setDummyBindings(settings_.p2Config().map());
}

void LiveGameLink::trainingAction(TrainingAction action) {
    training_.act(action);
    if (extra_ == nullptr) {
        return;
    }
    // The mode and states are read back from training after the action instead of being worked out
    // from it, so what is kept is what really took effect.
    extra_->set(playbackModeSetting, std::string(playbackModeName(training_.playbackMode())));
    for (const TrainingActionRow& row : trainingActions) {
        if (!row.keptAs.empty()) {
            extra_->set(keptSetting(row), training_.isOn(row.action) ? 1 : 0);
        }
    }
    // The action has already taken effect by now, so a failed save is only logged and play goes
    // on.
    try {
        extra_->saveIfChanged();
    } catch (const std::exception& e) {
        writeLog(std::string("The training settings could not be kept: ") + e.what());
    }
}

void LiveGameLink::duringMatch() {
    hooks_.duringMatch();
    training_.keepHealthStep(clock_.nowMillis());
}

void LiveGameLink::processStarted(bool throughLauncher) {
    training_.stopActivity();
    memory_.detach();
    search_.reset();
    throughLauncher_ = throughLauncher;
    searchSince_.reset();
    left_.reset();
    notFoundLogged_ = false;
    forgetLife();
}

void LiveGameLink::processEnded() {
    memory_.detach();
    search_.reset();
    training_.stopActivity();
    searchSince_.reset();
    left_.reset();
    forgetLife();
}

// Without this, the last sign of life of an earlier run would count against the next one and could
// have it taken as not responding before its machine is found.
void LiveGameLink::forgetLife() {
    lastTicks_.reset();
    aliveAt_.reset();
    notResponding_ = false;
}

// A failed read leaves both the last ticks and the last sign of life alone, so repeated failures
// age into not responding just as a stopped clock does.
void LiveGameLink::watchClock(ProcessMemory& memory, uint64_t entry, int64_t now) {
    std::array<uint8_t, 4> bytes{};
    if (memory.read(entry + biosTickCount, bytes) != 0) {
        return;
    }
    // The count is stored lowest byte first: bytes 10 02 00 00 (hex) give 0x210, which is 528
    // ticks.
    const uint32_t ticks = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    // An empty lastTicks_ differs from any count, so the first reading after a reset counts as
    // movement.
    if (ticks != lastTicks_) {
        lastTicks_ = ticks;
        aliveAt_ = now;
    }
}

// Before the first find aliveAt_ is empty, so a slow start is never taken as not responding. With
// the last life at 5000 ms, the state turns at 15000 ms. Only a change gets past the comparison,
// which keeps the log to one line per change.
void LiveGameLink::judgeResponding(int64_t now) {
    const bool stuck = aliveAt_ && now - *aliveAt_ >= notRespondingAfterMillis;
    if (stuck == notResponding_) {
        return;
    }
    notResponding_ = stuck;
    if (!stuck) {
        writeLog("DOSBox is responding again");
    } else if (memory_.located()) {
        writeLog("DOSBox is not responding: the emulated machine's clock has stood still for " +
                 std::to_string(notRespondingAfterMillis / 1000) + " s");
    } else {
        writeLog("DOSBox is not responding: the emulated machine's memory has been gone for " +
                 std::to_string(notRespondingAfterMillis / 1000) + " s");
    }
}

// Gives the entry only on the call that finds the machine; while it stays located, or while the
// search waits, the answer is empty. A caller must therefore ask located() to learn whether the
// link stands.
std::optional<uint64_t> LiveGameLink::locate(ProcessMemory& memory) {
    if (memory_.located()) {
        const int64_t now = clock_.nowMillis();
        // This also spaces the clock readings. At 18.2 ticks a second one tick lasts about 55 ms,
        // so a running clock has normally moved between two checks 100 ms apart.
        if (now - seenInPlace_ < recheckMillis) {
            return std::nullopt;
        }
        if (machineMarksAt(memory, memory_.entryPointer())) {
            seenInPlace_ = now;
            watchClock(memory, memory_.entryPointer(), now);
            judgeResponding(now);
            return std::nullopt;
        }
        // Nothing more goes to the place the machine has left; the search starts over.
        writeLog("The emulated machine is no longer where it was found (" +
                 missingMarksAt(memory, memory_.entryPointer()) + "); searching again in " +
                 std::to_string(searchAgainAfterMillis / 1000) + " s unless DOSBox ends");
        // The old entry is noted before detaching, for the log line written when the search
        // resumes. aliveAt_ is kept on purpose: a machine gone at 20000 ms is searched for again
        // from 28000 ms, and is taken as not responding from about 30000 ms if not found by then.
        left_ = Departure{now, memory_.entryPointer()};
        memory_.detach();
        search_.reset();
        searchSince_.reset();
        notFoundLogged_ = false;
    }
    if (left_) {
        const int64_t now = clock_.nowMillis();
        if (now - left_->at < searchAgainAfterMillis) {
            judgeResponding(now);
            return std::nullopt;
        }
        // Still running: what became of the place is safe to ask now.
        writeLog("DOSBox runs on without its emulated machine; searching again (" +
                 regionFacts(memory, left_->entry) + ")");
        // searchSince_ was cleared at the departure, so the time allowed before the game is
        // reported as not found starts only now, without the wait.
        left_.reset();
    }
    if (!searchSince_) {
        searchSince_ = clock_.nowMillis();
    }
    std::optional<uint64_t> entry = search_.attempt(memory);
    const int64_t now = clock_.nowMillis();
    if (entry) {
        writeLog("The emulated machine was found in DOSBox's memory (" + regionFacts(memory, *entry) + ")");
        memory_.attach(memory, *entry);
        seenInPlace_ = now;
        // The hooks must read the pilot pointers again, because addresses read from the earlier
        // machine mean nothing in this one.
        hooks_.newRun();
        // Found is alive; from here on its clock must move.
        lastTicks_.reset();
        watchClock(memory, *entry, now);
        aliveAt_ = now;
    }
    // Runs after a failed attempt too; otherwise a machine that never comes back would not be
    // noticed as not responding.
    judgeResponding(now);
    return entry;
}

bool LiveGameLink::isHarSelect() {
    harSelect_ = records_.isHarSelect();
    return harSelect_;
}

// The empty answer lets a caller tell an unreachable address from a byte that is really 0.
std::optional<uint8_t> LiveGameLink::readByte(uint32_t address) {
    if (!memory_.located() || !EmulatorMemory::inBounds(address, 1)) {
        return std::nullopt;
    }
    return memory_.readMemoryByte(address);
}

void LiveGameLink::writeByte(uint32_t address, uint8_t value) {
    memory_.writeMemoryByte(address, value);
}

GameStatus LiveGameLink::status() {
    GameStatus status;
    status.recording = training_.recordingActive();
    status.playing = training_.dummyPlaybackIndex() >= 0;
    // During playback the figures describe the slot being played, otherwise the recording.
    const auto& inputs =
        status.playing ? training_.slotInputs(training_.playingSlot()) : training_.recordedInputs();
    status.recordedInputs = inputs.size();
    status.playbackPosition = status.playing ? static_cast<size_t>(training_.dummyPlaybackIndex()) : 0;
    // The last input's delay alone stands for the whole length; the delays are not summed.
    status.recordingMillis = inputs.empty() ? 0 : inputs.back().delay;
    status.currentSlot = training_.currentSlot();
    status.playingSlot = training_.playingSlot();
    for (int slot = 0; slot < Training::slotCount; ++slot) {
        if (!training_.slotInputs(slot).empty()) {
            // One bit per slot: with slots 0 and 2 filled the value is 1 + 4 = 5. Eight slots are
            // the limit of this byte.
            status.filledSlots |= static_cast<uint8_t>(1U << slot);
        }
        // The lowest slot with a problem is the one reported; later ones do not replace it.
        if (status.slotProblem.empty()) {
            status.slotProblem = training_.slotProblem(slot);
        }
    }
    status.playbackMode = std::string(playbackModeName(training_.playbackMode()));
    status.keepHealth = training_.keepHealth();
    for (const TrainingActionRow& row : trainingActions) {
        if (training_.isOn(row.action)) {
            status.trainingOn |= 1U << static_cast<unsigned>(row.action);
        }
    }
    status.located = memory_.located();
    // Comes before the located check because a machine can stop responding both in place and gone.
    // The match and fighter figures keep their defaults then.
    if (notResponding_) {
        status.link = LinkState::NOT_RESPONDING;
        return status;
    }
    if (!status.located) {
        // While the search waits after a departure searchSince_ is empty, so the game is not
        // reported as not found in that time.
        if (searchSince_ && clock_.nowMillis() - *searchSince_ >= notFoundAfterMillis) {
            status.link = LinkState::NOT_FOUND;
            status.notFoundWhy = notFoundReason(search_.outcome(), throughLauncher_);
            // status() is called again and again, so the flag limits this line to one per search.
            if (!notFoundLogged_) {
                notFoundLogged_ = true;
                writeLog("The game was not found in DOSBox's memory: " + status.notFoundWhy);
            }
        }
        return status;
    }
    status.link = LinkState::FOUND;
    status.matchRunning = records_.isMatchStarted();
    const std::array<int64_t, 2> pointers = {gameAddress::p1PilotPointer, gameAddress::p2PilotPointer};
    const std::array<const HarStruct*, 2> hars = {&records_.p1har(), &records_.p2har()};
    for (size_t i = 0; i < 2; ++i) {
        // Read for the panel only: the pilot addresses the hooks write through stay as they are.
        PilotStruct pilot{memory_.readMemoryInt(pointers[i])};
        FighterStatus& fighter = status.fighters[i];
        if (pilot.usable()) {
            fighter.hp = memory_.readMemoryShort(pilot.hp());
            fighter.hpMax = memory_.readMemoryShort(pilot.hpMax());
        }
        // The robot records have fixed bases, so stun is read even when the pilot record is not
        // usable.
        fighter.stun = memory_.readMemoryInt(hars[i]->stun());
    }
    return status;
}

} // namespace wisp
