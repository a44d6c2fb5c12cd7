/*
 * Reads the game's pilot pointers and screen marks afresh through EmulatorMemory on each call, and
 * keeps only the two pilot addresses, which are refreshed when readPilotPointers runs.
 */
#include "gamelink/GameRecords.h"

namespace wisp {

void GameRecords::readPilotPointers() {
    p1struct_.ptrAddr = memory_.readMemoryInt(gameAddress::p1PilotPointer);
    p2struct_.ptrAddr = memory_.readMemoryInt(gameAddress::p2PilotPointer);
}

bool GameRecords::isMatchStarted() {
    return memory_.readMemoryInt(p1har_.enemyPtr()) != 0;
}

bool GameRecords::isVsScreen() {
    return memory_.readMemoryInt(gameAddress::vsScreenMark) == gameAddress::vsScreenValue;
}

bool GameRecords::isHarSelect() {
    return (memory_.readMemoryInt(gameAddress::harSelectFlag) & 0x80000000u) != 0;
}

} // namespace wisp
