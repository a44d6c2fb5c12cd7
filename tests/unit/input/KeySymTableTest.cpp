/*
 * Compares the table that turns SDL key codes into X11 keysyms with the one that pairs SDL keys
 * with Windows virtual keys. The first test goes by position and also rejects duplicate keysyms.
 * The second goes by value, from virtual key to SDL key to keysym. A row added, removed or moved
 * in one table therefore needs the same change in the other.
 */
#include "dosbox/KeyTables.h"
#include "platform/linux/XKeySyms.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <set>

namespace wisp {
namespace {

// The keysym table is read alongside the key table: same keys, same order.
TEST(KeySymTableTest, FollowsTheKeyTableRowByRow) {
    // Stops the test on a mismatch, because the loop indexes both tables by the length of one and
    // would run past the end of a shorter keysym table.
    ASSERT_EQ(sdlKeySymMapping.size(), sdlKeyMapping.size());
    for (size_t i = 0; i < sdlKeyMapping.size(); ++i) {
        EXPECT_EQ(sdlKeySymMapping[i].sdlKey, sdlKeyMapping[i].sdlKey) << "row " << i + 1;
    }
    // insert().second is false for a value already in the set, so two SDL keys sharing a keysym
    // fail here.
    std::set<uint32_t> keysyms;
    for (const SdlKeyToKeySym& row : sdlKeySymMapping) {
        EXPECT_TRUE(keysyms.insert(row.keysym).second) << "keysym " << row.keysym << " twice";
    }
}

// Each key's keysym names the same key as its Windows virtual key.
TEST(KeySymTableTest, KeysymsNameTheSameKeysAsTheVirtualKeys) {
    struct Case {
        uint16_t virtKey;
        uint32_t keysym;
    };
    // Letters use the lower-case keysyms: virtual key 65 goes with XK_a, not XK_A.
    const Case cases[] = {{65, XK_a},
                          {90, XK_z},
                          {8, XK_BackSpace},
                          {13, XK_Return},
                          {165, XK_Alt_R},
                          {164, XK_Alt_L},
                          {20, XK_Caps_Lock},
                          {33, XK_Prior},
                          {34, XK_Next},
                          {37, XK_Left},
                          {38, XK_Up},
                          {39, XK_Right},
                          {40, XK_Down},
                          {46, XK_Delete},
                          {48, XK_0},
                          {57, XK_9},
                          {96, XK_KP_0},
                          {105, XK_KP_9},
                          {106, XK_KP_Multiply},
                          {107, XK_KP_Add},
                          {109, XK_KP_Subtract},
                          {110, XK_KP_Decimal},
                          {111, XK_KP_Divide},
                          {112, XK_F1},
                          {123, XK_F12},
                          {144, XK_Num_Lock},
                          {145, XK_Scroll_Lock},
                          {160, XK_Shift_L},
                          {161, XK_Shift_R},
                          {162, XK_Control_L},
                          {163, XK_Control_R},
                          {186, XK_semicolon},
                          {187, XK_equal},
                          {192, XK_grave},
                          {219, XK_bracketleft},
                          {220, XK_backslash},
                          {221, XK_bracketright},
                          {222, XK_apostrophe}};
    for (const Case& c : cases) {
        std::optional<int32_t> sdlKey = sdlKeyForVirtKey(c.virtKey);
        // The optional is dereferenced next, so a virtual key without an SDL key has to end the
        // test here.
        ASSERT_TRUE(sdlKey) << c.virtKey;
        EXPECT_EQ(keySymForSdlKey(*sdlKey), std::optional<uint32_t>(c.keysym)) << "virtual key " << c.virtKey;
    }
    // 27 is SDL's key code for Escape, not a keysym. The lookup answers with nullopt, so callers
    // have to handle an empty result.
    EXPECT_EQ(keySymForSdlKey(27), std::nullopt) << "Escape cannot be injected";
}

} // namespace
} // namespace wisp
