#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wisp {

// The game's record of one pilot, 428 bytes, as it stands in a replay (once per player) and
// at the start of a pilot file (.CHR). Both store it with each byte exclusive-or'ed with a
// key that starts at 428 mod 256 and goes up by one per byte.
class PilotRecord {
public:
    static constexpr size_t size = 428;
    static constexpr uint8_t firstKey = size & 0xFF;

    // Where the fields stand in the unscrambled record.
    static constexpr size_t nameOffset = 4;
    static constexpr size_t nameSize = 18;
    static constexpr size_t winsOffset = 22;
    static constexpr size_t lossesOffset = 24;
    static constexpr size_t rankOffset = 26;
    static constexpr size_t harIdOffset = 27;
    static constexpr size_t moneyOffset = 40;
    static constexpr size_t tournamentFileOffset = 47;
    static constexpr size_t tournamentFileSize = 13;
    static constexpr size_t tournamentTitleOffset = 60;
    static constexpr size_t tournamentTitleSize = 31;
    // Opponents in the tournament, with and without those not ranked.
    static constexpr size_t opponentsOffset = 246;
    static constexpr size_t rankedOpponentsOffset = 248;

    // Unscrambles the first `size` bytes of `scrambled`, which must hold that many.
    explicit PilotRecord(std::span<const uint8_t> scrambled);

    uint8_t u8(size_t offset) const { return bytes_[offset]; }
    uint16_t u16(size_t offset) const;
    uint32_t u32(size_t offset) const;
    // The bytes of a text field up to its first zero byte (or all of them).
    std::string text(size_t offset, size_t length) const;

private:
    std::array<uint8_t, size> bytes_{};
};

// Undoes (or applies) the game's scrambling in place: byte i is exclusive-or'ed with the low
// byte of `firstKey` + i.
void unscramble(std::span<uint8_t> bytes, uint8_t firstKey);

} // namespace wisp
