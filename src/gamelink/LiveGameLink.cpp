#include "gamelink/LiveGameLink.h"

namespace wisp {

std::optional<uint64_t> LiveGameLink::locate(ProcessMemory& memory) {
    if (memory_.located()) {
        return std::nullopt;
    }
    std::optional<uint64_t> entry = search_.attempt(memory);
    if (entry) {
        memory_.attach(memory, *entry);
        hooks_.newRun();
    }
    return entry;
}

bool LiveGameLink::isHarSelect() {
    harSelect_ = records_.isHarSelect();
    return harSelect_;
}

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
    const auto& inputs = training_.recordedInputs();
    status.recordedInputs = inputs.size();
    status.playbackPosition = status.playing ? static_cast<size_t>(training_.dummyPlaybackIndex()) : 0;
    status.recordingMillis = inputs.empty() ? 0 : inputs.back().delay;
    status.located = memory_.located();
    if (!status.located) {
        return status;
    }
    status.matchRunning = records_.isMatchStarted();
    const std::array<int64_t, 2> pointers = {gameAddress::kP1PilotPointer, gameAddress::kP2PilotPointer};
    const std::array<const HarStruct*, 2> hars = {&records_.p1har(), &records_.p2har()};
    for (size_t i = 0; i < 2; ++i) {
        // Read for the panel only: the pilot addresses the hooks write through stay as they are.
        PilotStruct pilot{memory_.readMemoryInt(pointers[i])};
        FighterStatus& fighter = status.fighters[i];
        if (pilot.usable()) {
            fighter.hp = memory_.readMemoryShort(pilot.hp());
            fighter.hpMax = memory_.readMemoryShort(pilot.hpMax());
        }
        fighter.stun = memory_.readMemoryInt(hars[i]->stun());
    }
    return status;
}

} // namespace wisp
