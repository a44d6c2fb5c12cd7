#include "platform/linux/XKeySyms.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstddef>

namespace wisp {

namespace {

// A run of `count` keys whose SDL numbers and keysyms both step by one.
struct KeySymRun {
    int32_t sdlKey;
    uint32_t keysym;
    int32_t count;
};

constexpr KeySymRun keySymRuns[] = {
    {97, XK_a, 26},           // A to Z
    {8, XK_BackSpace, 1},     // Backspace
    {9, XK_Tab, 1},           // Tab
    {13, XK_Return, 1},       // Enter
    {307, XK_Alt_R, 1},       // Right Alt
    {19, XK_Pause, 1},        // Pause
    {301, XK_Caps_Lock, 1},   // Caps Lock
    {32, XK_space, 1},        // Space
    {280, XK_Prior, 1},       // Page Up
    {281, XK_Next, 1},        // Page Down
    {279, XK_End, 1},         // End
    {278, XK_Home, 1},        // Home
    {276, XK_Left, 1},        // Left arrow
    {273, XK_Up, 1},          // Up arrow
    {275, XK_Right, 1},       // Right arrow
    {274, XK_Down, 1},        // Down arrow
    {277, XK_Insert, 1},      // Insert
    {127, XK_Delete, 1},      // Delete
    {48, XK_0, 1},            // 0
    {49, XK_1, 9},            // 1 to 9
    {256, XK_KP_0, 1},        // Keypad 0
    {257, XK_KP_1, 9},        // Keypad 1 to 9
    {268, XK_KP_Multiply, 1}, // Keypad multiply
    {270, XK_KP_Add, 1},      // Keypad plus
    {269, XK_KP_Subtract, 1}, // Keypad minus
    {266, XK_KP_Decimal, 1},  // Keypad period
    {267, XK_KP_Divide, 1},   // Keypad divide
    {282, XK_F1, 12},         // F1 to F12
    {300, XK_Num_Lock, 1},    // Num Lock
    {302, XK_Scroll_Lock, 1}, // Scroll Lock
    {304, XK_Shift_L, 1},     // Left Shift
    {303, XK_Shift_R, 1},     // Right Shift
    {306, XK_Control_L, 1},   // Left Ctrl
    {305, XK_Control_R, 1},   // Right Ctrl
    {308, XK_Alt_L, 1},       // Left Alt
    {59, XK_semicolon, 1},    // Semicolon
    {61, XK_equal, 1},        // Equals
    {44, XK_comma, 1},        // Comma
    {45, XK_minus, 1},        // Minus
    {46, XK_period, 1},       // Period
    {47, XK_slash, 1},        // Slash
    {96, XK_grave, 1},        // Grave accent
    {91, XK_bracketleft, 1},  // Left bracket
    {92, XK_backslash, 1},    // Backslash
    {93, XK_bracketright, 1}, // Right bracket
    {39, XK_apostrophe, 1},   // Apostrophe
};

std::array<SdlKeyToKeySym, 98> buildTable() {
    std::array<SdlKeyToKeySym, 98> table{};
    size_t n = 0;
    for (const KeySymRun& run : keySymRuns) {
        for (int32_t i = 0; i < run.count && n < table.size(); ++i) {
            table[n++] = {run.sdlKey + i, run.keysym + static_cast<uint32_t>(i)};
        }
    }
    return table;
}

} // namespace

const std::array<SdlKeyToKeySym, 98> sdlKeySymMapping = buildTable();

std::optional<uint32_t> keySymForSdlKey(int32_t sdlKey) {
    auto it = std::find_if(sdlKeySymMapping.begin(), sdlKeySymMapping.end(),
                           [&](const SdlKeyToKeySym& row) { return row.sdlKey == sdlKey; });
    if (it == sdlKeySymMapping.end()) {
        return std::nullopt;
    }
    return it->keysym;
}

} // namespace wisp
