#include "dosbox/KeyTables.h"

#include <algorithm>
#include <cstddef>

namespace wisp {

namespace {

// One known key in all three numberings; virtKey 0 means it cannot be injected.
struct KeyRow {
    int32_t sdlKey;
    uint32_t scancode;
    uint16_t virtKey;
};

// A run of `count` keys whose numbers all step by one together.
struct KeyRun {
    int32_t sdlKey;
    uint32_t scancode;
    uint16_t virtKey;
    int32_t count;
};

constexpr KeyRun keyRuns[] = {
    {97, 4, 65, 26},    // A to Z
    {8, 42, 8, 1},      // Backspace
    {9, 43, 9, 1},      // Tab
    {13, 40, 13, 1},    // Enter
    {307, 230, 165, 1}, // Right Alt
    {19, 72, 19, 1},    // Pause
    {301, 57, 20, 1},   // Caps Lock
    {32, 44, 32, 1},    // Space
    {280, 75, 33, 1},   // Page Up
    {281, 78, 34, 1},   // Page Down
    {279, 77, 35, 1},   // End
    {278, 74, 36, 1},   // Home
    {276, 80, 37, 1},   // Left arrow
    {273, 82, 38, 1},   // Up arrow
    {275, 79, 39, 1},   // Right arrow
    {274, 81, 40, 1},   // Down arrow
    {277, 73, 45, 1},   // Insert
    {127, 76, 46, 1},   // Delete
    {48, 39, 48, 1},    // 0
    {49, 30, 49, 9},    // 1 to 9
    {256, 98, 96, 1},   // Keypad 0
    {257, 89, 97, 9},   // Keypad 1 to 9
    {268, 85, 106, 1},  // Keypad multiply
    {270, 87, 107, 1},  // Keypad plus
    {269, 86, 109, 1},  // Keypad minus
    {266, 99, 110, 1},  // Keypad period
    {267, 84, 111, 1},  // Keypad divide
    {282, 58, 112, 12}, // F1 to F12
    {300, 83, 144, 1},  // Num Lock
    {302, 71, 145, 1},  // Scroll Lock
    {304, 225, 160, 1}, // Left Shift
    {303, 229, 161, 1}, // Right Shift
    {306, 224, 162, 1}, // Left Ctrl
    {305, 228, 163, 1}, // Right Ctrl
    {308, 226, 164, 1}, // Left Alt
    {59, 51, 186, 1},   // Semicolon
    {61, 46, 187, 1},   // Equals
    {44, 54, 188, 1},   // Comma
    {45, 45, 189, 1},   // Minus
    {46, 55, 190, 1},   // Period
    {47, 56, 191, 1},   // Slash
    {96, 53, 192, 1},   // Grave accent
    {91, 47, 219, 1},   // Left bracket
    {92, 49, 220, 1},   // Backslash
    {93, 48, 221, 1},   // Right bracket
    {39, 52, 222, 1},   // Apostrophe
    {27, 41, 0, 1},     // Escape
    {271, 88, 0, 1},    // Keypad Enter
    {316, 70, 0, 1},    // Print Screen
};

constexpr size_t knownKeyCount = 101;
constexpr size_t injectableKeyCount = 98;

constexpr std::array<KeyRow, knownKeyCount> buildKeyRows() {
    std::array<KeyRow, knownKeyCount> rows{};
    size_t n = 0;
    for (const KeyRun& run : keyRuns) {
        for (int32_t i = 0; i < run.count; ++i) {
            rows.at(n++) = KeyRow{run.sdlKey + i, run.scancode + static_cast<uint32_t>(i),
                                  static_cast<uint16_t>(run.virtKey == 0 ? 0 : run.virtKey + i)};
        }
    }
    if (n != knownKeyCount) {
        throw "key table size";
    }
    return rows;
}

constexpr std::array<KeyRow, knownKeyCount> keyRows = buildKeyRows();

constexpr std::array<SdlKeyToVirtKey, injectableKeyCount> buildSdlKeyMapping() {
    std::array<SdlKeyToVirtKey, injectableKeyCount> out{};
    size_t n = 0;
    for (const KeyRow& row : keyRows) {
        if (row.virtKey != 0) {
            out.at(n++) = SdlKeyToVirtKey{row.sdlKey, row.virtKey};
        }
    }
    if (n != injectableKeyCount) {
        throw "injectable key count";
    }
    return out;
}

constexpr std::array<ScancodeToSdlKey, knownKeyCount> buildSdlKeyByScancode() {
    std::array<ScancodeToSdlKey, knownKeyCount> out{};
    for (size_t i = 0; i < knownKeyCount; ++i) {
        out.at(i) = ScancodeToSdlKey{keyRows.at(i).scancode, keyRows.at(i).sdlKey};
    }
    return out;
}

} // namespace

constinit const std::array<SdlKeyToVirtKey, 98> sdlKeyMapping = buildSdlKeyMapping();
constinit const std::array<ScancodeToSdlKey, 101> sdlKeyByScancode = buildSdlKeyByScancode();

std::optional<uint16_t> virtKeyForSdlKey(int32_t sdlKey) {
    auto it = std::find_if(sdlKeyMapping.begin(), sdlKeyMapping.end(),
                           [&](const SdlKeyToVirtKey& e) { return e.sdlKey == sdlKey; });
    if (it == sdlKeyMapping.end()) {
        return std::nullopt;
    }
    return it->virtKey;
}

std::optional<int32_t> sdlKeyForVirtKey(uint16_t virtKey) {
    auto it = std::find_if(sdlKeyMapping.begin(), sdlKeyMapping.end(),
                           [&](const SdlKeyToVirtKey& e) { return e.virtKey == virtKey; });
    if (it == sdlKeyMapping.end()) {
        return std::nullopt;
    }
    return it->sdlKey;
}

std::optional<int32_t> sdlKeyForScancode(uint32_t scancode) {
    auto it = std::find_if(sdlKeyByScancode.begin(), sdlKeyByScancode.end(),
                           [&](const ScancodeToSdlKey& e) { return e.scancode == scancode; });
    if (it == sdlKeyByScancode.end()) {
        return std::nullopt;
    }
    return it->sdlKey;
}

const std::array<SdlKeyToVirtKey, 98>& spareKeyCandidates() {
    return sdlKeyMapping;
}

std::map<int32_t, int32_t> classicMapperKeyNumbers() {
    std::map<int32_t, int32_t> out;
    for (const ScancodeToSdlKey& e : sdlKeyByScancode) {
        out.emplace(e.sdlKey, e.sdlKey);
    }
    return out;
}

std::map<int32_t, int32_t> stagingMapperKeyNumbers() {
    std::map<int32_t, int32_t> out;
    for (const ScancodeToSdlKey& e : sdlKeyByScancode) {
        out.emplace(e.sdlKey, static_cast<int32_t>(e.scancode));
    }
    return out;
}

} // namespace wisp
