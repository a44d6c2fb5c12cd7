/*
 * Unscrambles a pilot record once, on construction, into an array the object owns, so the
 * accessors read plain bytes and the source may go away afterwards.
 */
#include "gamedata/PilotRecord.h"

#include "platform/Bytes.h"

namespace wisp {

void unscramble(std::span<uint8_t> bytes, uint8_t firstKey) {
    // The 8-bit key wraps: starting from 172, byte 83 uses 255 and byte 84 uses 0.
    uint8_t key = firstKey;
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(b ^ key++);
    }
}

PilotRecord::PilotRecord(std::span<const uint8_t> scrambled) {
    if (scrambled.size() < size) {
        throw FormatError("A pilot record needs " + std::to_string(size) + " bytes");
    }
    std::copy(scrambled.begin(), scrambled.begin() + size, bytes_.begin());
    unscramble(bytes_, firstKey);
}

uint16_t PilotRecord::u16(size_t offset) const {
    ByteReader in(std::span<const uint8_t>(bytes_).subspan(offset, 2));
    return in.u16();
}

uint32_t PilotRecord::u32(size_t offset) const {
    ByteReader in(std::span<const uint8_t>(bytes_).subspan(offset, 4));
    return in.u32();
}

std::string PilotRecord::text(size_t offset, size_t length) const {
    std::string result;
    // Only `length` bounds an unterminated field, so `offset + length` must stay within the
    // record.
    for (size_t i = offset; i < offset + length && bytes_[i] != 0; ++i) {
        result.push_back(static_cast<char>(bytes_[i]));
    }
    return result;
}

} // namespace wisp
