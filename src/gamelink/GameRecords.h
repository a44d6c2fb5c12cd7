#pragma once

#include "gamelink/EmulatorMemory.h"

#include <cstdint>

namespace wisp {

// The game's records in emulated memory, as far as Wisp uses them. Each answers the
// emulated address of its fields (its base plus a fixed offset).

// A pilot record; its base comes from the game's pilot pointers.
struct PilotStruct {
    int64_t ptrAddr = 0;

    static constexpr int64_t nameOffset = 0x4;
    static constexpr size_t nameSize = 18;
    static constexpr int64_t enhancementOffset = 0xA6;
    static constexpr size_t enhancementCount = 11;
    static constexpr int64_t hpOffset = 0x108;
    static constexpr int64_t hpMaxOffset = 0x10A;
    // Bytes from the base to the end of the last field Wisp touches.
    static constexpr size_t usedSize = hpMaxOffset + 2;

    int64_t name() const { return ptrAddr + nameOffset; }
    int64_t enhancementLevel() const { return ptrAddr + enhancementOffset; }
    int64_t hp() const { return ptrAddr + hpOffset; }
    int64_t hpMax() const { return ptrAddr + hpMaxOffset; }
    // Whether the record is set and every field Wisp touches lies inside emulated memory.
    bool usable() const { return ptrAddr != 0 && EmulatorMemory::inBounds(ptrAddr, usedSize); }
};

// A fighting robot's record (fixed base).
struct HarStruct {
    int64_t ptrAddr = 0;

    int64_t anim() const { return ptrAddr + 0x4C; }
    int64_t stun() const { return ptrAddr + 0x88; }
    int64_t posX() const { return ptrAddr + 0xA8; }
    int64_t posY() const { return ptrAddr + 0xAC; }
    int64_t enemyPtr() const { return ptrAddr + 0xF8; }
};

// The game's palette store (fixed base): three bytes per entry, each 0 to 63.
struct VideoStruct {
    int64_t ptrAddr = 0;

    int64_t palette() const { return ptrAddr + 0x1A1F; }
    int64_t selectpalette() const { return ptrAddr + 0x201F; }
};

namespace gameAddress {
constexpr int64_t p1PilotPointer = 0x1F7978;
constexpr int64_t p2PilotPointer = 0x1F797C;
constexpr int64_t p1Har = 0x215038;
constexpr int64_t p2Har = 0x220038;
constexpr int64_t videoPointer = 0x1FEB5C;
constexpr int64_t vsScreenMark = 0x2460F0;
constexpr uint32_t vsScreenValue = 0x82838283;
constexpr int64_t harSelectFlag = 0x15E310;
// Player 1's and player 2's cursor bytes on the robot selection screen.
constexpr int64_t p1SelectionCursor = 0x1F77C6;
constexpr int64_t p2SelectionCursor = 0x1F4CDE;
} // namespace gameAddress

// The five records and the screen probes over one emulated memory.
class GameRecords {
public:
    explicit GameRecords(EmulatorMemory& memory) : memory_(memory) {}

    PilotStruct& p1struct() { return p1struct_; }
    PilotStruct& p2struct() { return p2struct_; }
    const HarStruct& p1har() const { return p1har_; }
    const HarStruct& p2har() const { return p2har_; }
    const VideoStruct& video() const { return video_; }

    // Reads the game's two pilot pointers into p1struct and p2struct.
    void readPilotPointers();

    // A match runs: player 1's robot has an opponent.
    bool isMatchStarted();
    // The versus screen is up.
    bool isVsScreen();
    // The robot selection screen is up (the flag's top bit).
    bool isHarSelect();

private:
    EmulatorMemory& memory_;
    PilotStruct p1struct_;
    PilotStruct p2struct_;
    HarStruct p1har_{gameAddress::p1Har};
    HarStruct p2har_{gameAddress::p2Har};
    VideoStruct video_{gameAddress::videoPointer};
};

} // namespace wisp
