#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace wisp {

// Three numberings of keyboard keys meet in this program: SDL 1.2 key numbers (the identity
// of a keyboard binding and classic DOSBox's mapper numbering), SDL2 scan codes (window
// events and DOSBox Staging's mapper numbering) and Windows virtual-key codes (injection and
// the desktop keyboard hook). The tables below fix the keys the program knows.

struct SdlKeyToVirtKey {
    int32_t sdlKey;
    uint16_t virtKey;
};

struct ScancodeToSdlKey {
    uint32_t scancode;
    int32_t sdlKey;
};

// SDL 1.2 key number -> Windows virtual key, 98 keys. The order is fixed and matters: it is
// the order in which spare keys are handed out, and the keyboard hook reports the first
// entry whose virtual key matches. Escape, Keypad Enter and Print Screen are not in it.
extern const std::array<SdlKeyToVirtKey, 98> sdlKeyMapping;

// SDL2 scan code -> SDL 1.2 key number, 101 keys: those of sdlKeyMapping plus Escape, Keypad
// Enter and Print Screen.
extern const std::array<ScancodeToSdlKey, 101> sdlKeyByScancode;

// The virtual key to inject for an SDL 1.2 key number; nothing for keys that cannot be
// injected.
std::optional<uint16_t> virtKeyForSdlKey(int32_t sdlKey);
// The SDL 1.2 key number of the first sdlKeyMapping entry with this virtual key.
std::optional<int32_t> sdlKeyForVirtKey(uint16_t virtKey);
// The SDL 1.2 key number of an SDL2 scan code; nothing for keys outside the known set.
std::optional<int32_t> sdlKeyForScancode(uint32_t scancode);

// The candidate spare keys, in hand-out order (the keys of sdlKeyMapping).
const std::array<SdlKeyToVirtKey, 98>& spareKeyCandidates();

// Mapper-file key numbers for classic DOSBox: every known SDL 1.2 key number to itself.
// A new map on each call.
std::map<int32_t, int32_t> classicMapperKeyNumbers();
// Mapper-file key numbers for DOSBox Staging: every known SDL 1.2 key number to its SDL2
// scan code. A new map on each call.
std::map<int32_t, int32_t> stagingMapperKeyNumbers();

} // namespace wisp
