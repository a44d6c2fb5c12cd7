#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Tournament pilot files (.CHR) built from the format, for tests: the 448-byte block
// (pilot record and 20 bytes more) scrambled from key 0xAC up, the opponents scrambled from
// the low byte of their size up, a palette, a 32-bit value and a photo.

namespace wisp::test {

struct PilotSpec {
    std::string name = "Crystal";
    uint8_t harId = 0;
    uint16_t wins = 0;
    uint16_t losses = 0;
    uint8_t rank = 0;
    int32_t money = 0;
    std::string tournament;     // title; empty: in no tournament
    std::string tournamentFile; // e.g. "NORTH_AM.TRN"
    std::vector<std::string> opponents;
    uint16_t rankedOpponents = 0;
    bool photo = true;
};

inline void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

inline void put16(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void scramble(std::vector<uint8_t>& bytes, size_t from, size_t count, uint8_t key) {
    for (size_t i = 0; i < count; ++i) {
        bytes[from + i] = static_cast<uint8_t>(bytes[from + i] ^ key++);
    }
}

inline std::vector<uint8_t> makePilotFile(const PilotSpec& spec) {
    std::vector<uint8_t> bytes(448, 0);
    putText(bytes, 4, spec.name);
    put16(bytes, 22, spec.wins);
    put16(bytes, 24, spec.losses);
    bytes[26] = spec.rank;
    bytes[27] = spec.harId;
    put16(bytes, 40, static_cast<uint32_t>(spec.money));
    put16(bytes, 42, static_cast<uint32_t>(spec.money) >> 16);
    putText(bytes, 47, spec.tournamentFile);
    putText(bytes, 60, spec.tournament);
    put16(bytes, 246, static_cast<uint32_t>(spec.opponents.size()));
    put16(bytes, 248, spec.rankedOpponents);
    scramble(bytes, 0, 448, 0xAC);

    const size_t opponentBytes = spec.opponents.size() * 68;
    const size_t start = bytes.size();
    bytes.resize(start + opponentBytes, 0);
    for (size_t i = 0; i < spec.opponents.size(); ++i) {
        putText(bytes, start + i * 68, spec.opponents[i]);
        bytes[start + i * 68 + 22] = static_cast<uint8_t>(i + 1);  // rank
        bytes[start + i * 68 + 23] = static_cast<uint8_t>(i % 11); // HAR
    }
    scramble(bytes, start, opponentBytes, static_cast<uint8_t>(opponentBytes & 0xFF));
    bytes.resize(bytes.size() + 48 * 3 + 4, 0x11);
    if (spec.photo) {
        for (int i = 0; i < 64; ++i) {
            bytes.push_back(static_cast<uint8_t>(i));
        }
    }
    return bytes;
}

// A pilot in the middle of a tournament with three opponents.
inline PilotSpec midTournament() {
    PilotSpec spec;
    spec.name = "Crystal Devroe";
    spec.harId = 4;
    spec.wins = 12;
    spec.losses = 3;
    spec.rank = 2;
    spec.money = 45000;
    spec.tournament = "North American Open";
    spec.tournamentFile = "NORTH_AM.TRN";
    spec.opponents = {"Steffan", "Milano", "Shirro"};
    spec.rankedOpponents = 3;
    return spec;
}

} // namespace wisp::test
