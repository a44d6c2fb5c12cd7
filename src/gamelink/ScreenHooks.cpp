/*
 * Writes the players' chosen names, colours and enhancement into the game's memory. The versus
 * screen's start reads the pilot pointers and writes all three; names and colours are then
 * repeated at intervals on the versus and selection screens, and colours once more as a match
 * starts. Pilot writes pass through pilotUsable, and a player without a name in the settings gets
 * neither name nor colours. newRun must be called for each newly found machine, so that old pilot
 * addresses are not relied on.
 */
#include "gamelink/ScreenHooks.h"

#include "settings/PilotName.h"

#include "gamedata/PCXImage.h"
#include "platform/Log.h"
#include "settings/ColorText.h"

#include <cctype>
#include <string>

namespace wisp {

namespace {

// Both screens advance the same skip_ counter, and a rewrite falls on its multiples of 60.
constexpr int32_t rewriteFrames = 60;

// Only the first six characters are looked at. The cast matters because isxdigit is undefined for
// negative char values.
bool isColorText(const std::string& text) {
    if (text.size() < 6) {
        return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// All or nothing: one text that is not a colour voids the whole set, and stringToColor is reached
// only by checked texts. Entries after the third are ignored.
std::optional<std::array<std::array<uint8_t, 3>, 3>> playerColors(const std::vector<std::string>& colors) {
    if (colors.size() < 3) {
        return std::nullopt;
    }
    std::array<std::array<uint8_t, 3>, 3> result{};
    for (size_t i = 0; i < 3; ++i) {
        if (!isColorText(colors[i])) {
            return std::nullopt;
        }
        result[i] = stringToColor(colors[i]);
    }
    return result;
}

void ScreenHooks::newRun() {
    pilotsRead_ = false;
    pilotRefusalLogged_ = {};
    colorRefusalLogged_ = {};
}

// Judges the address as last read, so the pointers must be read first. A refusal is logged once
// per player until newRun, since the rewrites would otherwise repeat it.
bool ScreenHooks::pilotUsable(int player) {
    const PilotStruct& pilot = player == 0 ? records_.p1struct() : records_.p2struct();
    if (pilot.usable()) {
        return true;
    }
    if (!pilotRefusalLogged_[player]) {
        pilotRefusalLogged_[player] = true;
        writeLog("Player " + std::to_string(player + 1) + "'s pilot record is not written: its address " +
                 std::to_string(pilot.ptrAddr) + " is not inside the emulated memory");
    }
    return false;
}

bool ScreenHooks::hasName(int player) const {
    const std::optional<std::string>& name = player == 0 ? settings_.p1Name() : settings_.p2Name();
    return name && !name->empty();
}

void ScreenHooks::vsScreenStarted() {
    records_.readPilotPointers();
    pilotsRead_ = true;
    // Only the low byte is kept: a setting of 258 is written as 2.
    uint8_t enhancement = static_cast<uint8_t>(settings_.enhancement() & 0xFF);
    bool p1 = pilotUsable(0);
    bool p2 = pilotUsable(1);
    // Fills eleven bytes from offset 0xA6 to 0xB0, whether or not the player has a name.
    for (size_t i = 0; i < PilotStruct::enhancementCount; ++i) {
        int64_t step = static_cast<int64_t>(i);
        if (p1) {
            memory_.writeMemoryByte(records_.p1struct().enhancementLevel() + step, enhancement);
        }
        if (p2) {
            memory_.writeMemoryByte(records_.p2struct().enhancementLevel() + step, enhancement);
        }
    }
    writeNamesAndColors();
}

void ScreenHooks::matchStarted() {
    writeColors(0);
    writeColors(1);
}

void ScreenHooks::duringVs() {
    ++skip_;
    if (skip_ % rewriteFrames == 0) {
        writeNamesAndColors();
    }
}

void ScreenHooks::duringSelect(bool harSelect) {
    ++skip_;
    // The counter also runs while the selection screen is not up, so the first write there can
    // come anywhere from 1 to 60 frames after it appears.
    if (skip_ % rewriteFrames == 0 && harSelect) {
        if (!pilotsRead_) {
            // No versus screen or reset has read them in this run yet.
            records_.readPilotPointers();
        }
        writeNamesAndColors();
    }
}

void ScreenHooks::writeNamesAndColors() {
    writeNameAndColors(0);
    writeNameAndColors(1);
}

void ScreenHooks::writeNameAndColors(int player) {
    if (!hasName(player)) {
        return;
    }
    if (pilotUsable(player)) {
        const std::string& name = player == 0 ? *settings_.p1Name() : *settings_.p2Name();
        const PilotStruct& pilot = player == 0 ? records_.p1struct() : records_.p2struct();
        // A name from an older settings file may hold letters the game cannot show.
        memory_.writeMemoryString(pilot.name(), pilotNameForGame(name), PilotStruct::nameSize);
    }
    // Outside the check above because colours go to the palette store, not the pilot record, and
    // so do not need a usable pilot address.
    writeColors(player);
}

void ScreenHooks::writeColors(int player) {
    if (!hasName(player)) {
        return;
    }
    auto colors = playerColors(player == 0 ? settings_.p1Colors() : settings_.p2Colors());
    if (!colors) {
        if (!colorRefusalLogged_[player]) {
            colorRefusalLogged_[player] = true;
            writeLog("Player " + std::to_string(player + 1) +
                     "'s colours are not written: the settings do not hold three colours");
        }
        return;
    }
    const std::vector<std::string>& texts = player == 0 ? settings_.p1Colors() : settings_.p2Colors();
    for (size_t k = 0; k < 3; ++k) {
        if (isUnsetColor(texts[k])) {
            // Never chosen: the game's own colour stays.
            continue;
        }
        const auto& c = (*colors)[k];
        setPlayerColor(colorSlots[player][k], c[0], c[1], c[2]);
    }
}

// The ramp is 48 bytes, 16 entries of three. startIndex counts bytes, not entries: for 144 the
// first three bytes are dropped, and 45 bytes go to offsets 147 to 191. Source and target must
// move by the same three bytes, or red, green and blue would shift.
void ScreenHooks::setPlayerColor(int64_t startIndex, uint8_t r, uint8_t g, uint8_t b) {
    std::array<uint8_t, 48> ramp = generateFlatColor(r, g, b);
    std::span<const uint8_t> bytes(ramp);
    int64_t at = startIndex;
    if (startIndex == 0 || startIndex == 144) {
        // The first entry of these slots is left alone.
        bytes = bytes.subspan(3);
        at += 3;
    }
    // Both palettes get the same bytes at the same offset, so the colours agree between them.
    memory_.writeMemory(records_.video().palette() + at, bytes);
    memory_.writeMemory(records_.video().selectpalette() + at, bytes);
}

} // namespace wisp
