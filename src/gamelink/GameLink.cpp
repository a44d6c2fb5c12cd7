/*
 * Rewrites a player's selection cursor through the class's own virtual probes and byte access.
 */
#include "gamelink/GameLink.h"

#include "gamelink/GameRecords.h"

namespace wisp {

void GameLink::selectionDown(int player) {
    if (isVsScreen() || isMatchStarted()) {
        return;
    }
    const auto address =
        static_cast<uint32_t>(player == 0 ? gameAddress::p1SelectionCursor : gameAddress::p2SelectionCursor);
    // An empty optional never equals 5, so an unread byte causes no write.
    if (readByte(address) == std::optional<uint8_t>(5)) {
        writeByte(address, 10);
    }
}

} // namespace wisp
