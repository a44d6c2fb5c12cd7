#include "gamelink/GameLink.h"

#include "gamelink/GameRecords.h"

namespace wisp {

void GameLink::selectionDown(int player) {
    if (isVsScreen() || isMatchStarted()) {
        return;
    }
    const auto address = static_cast<uint32_t>(player == 0 ? gameAddress::kP1SelectionCursor
                                                           : gameAddress::kP2SelectionCursor);
    if (readByte(address) == std::optional<uint8_t>(5)) {
        writeByte(address, 10);
    }
}

} // namespace wisp
