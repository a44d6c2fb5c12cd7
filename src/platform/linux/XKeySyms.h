#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace wisp {

struct SdlKeyToKeySym {
    int32_t sdlKey;
    uint32_t keysym;
};

// The X keysym of each key the program can inject, row by row in the order of the key
// table sdlKeyMapping (the SDL 1.2 numbers are the same, in the same order). X servers give
// keysyms, not keys, a fixed place: the keycode to send comes from the running server's
// keymap.
extern const std::array<SdlKeyToKeySym, 98> sdlKeySymMapping;

// The keysym of an SDL 1.2 key number; nothing for keys that cannot be injected.
std::optional<uint32_t> keySymForSdlKey(int32_t sdlKey);

} // namespace wisp
