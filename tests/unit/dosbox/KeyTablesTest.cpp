/*
 * Checks that the SDL 1.2 key numbers, keyboard scan codes and Windows virtual keys agree with
 * each other, and that the mapper tables built from them are complete. Hand-written sample keys
 * pin the actual numbers, while loops over the full tables catch gaps and duplicates. A separate
 * test fixes the order in which spare keys are offered.
 */
#include "dosbox/KeyTables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace wisp {
namespace {

struct KeyCase {
    const char* key;
    int32_t sdlKey;
    uint32_t scancode;
    // Empty for keys that must have no virtual key; the lookup has to return nothing for them, not
    // zero.
    std::optional<uint16_t> virtKey;
};

const KeyCase keyCases[] = {
    {"A", 97, 4, 65},
    {"Z", 122, 29, 90},
    {"Right Alt", 307, 230, 165},
    {"Up arrow", 273, 82, 38},
    {"Left arrow", 276, 80, 37},
    {"Delete", 127, 76, 46},
    {"9", 57, 38, 57},
    {"Keypad 0", 256, 98, 96},
    {"Keypad 9", 265, 97, 105},
    {"Keypad minus", 269, 86, 109},
    {"F12", 293, 69, 123},
    {"Left Ctrl", 306, 224, 162},
    {"Apostrophe", 39, 52, 222},
    {"Escape", 27, 41, std::nullopt},
    {"Keypad Enter", 271, 88, std::nullopt},
    {"Print Screen", 316, 70, std::nullopt},
};

TEST(KeyTablesTest, EachKeyConvertsBetweenAllNumberings) {
    const auto classic = classicMapperKeyNumbers();
    const auto staging = stagingMapperKeyNumbers();
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(sdlKeyForScancode(c.scancode), c.sdlKey);
        EXPECT_EQ(virtKeyForSdlKey(c.sdlKey), c.virtKey);
        // The way back is tested only where a virtual key exists, since there is nothing to
        // convert otherwise.
        if (c.virtKey) {
            EXPECT_EQ(sdlKeyForVirtKey(*c.virtKey), c.sdlKey);
        }
        ASSERT_TRUE(classic.contains(c.sdlKey));
        EXPECT_EQ(classic.at(c.sdlKey), c.sdlKey);
        ASSERT_TRUE(staging.contains(c.sdlKey));
        EXPECT_EQ(staging.at(c.sdlKey), static_cast<int32_t>(c.scancode));
    }
}

TEST(KeyTablesTest, SpareKeyOrderFollowsTheTable) {
    const auto& pool = spareKeyCandidates();
    // Gives the index of a key in the pool, or the pool's size when the key is absent.
    auto position = [&](int32_t sdlKey) {
        return std::find_if(pool.begin(), pool.end(), [&](const auto& e) { return e.sdlKey == sdlKey; }) -
               pool.begin();
    };
    EXPECT_EQ(pool.front().sdlKey, 97); // A
    EXPECT_EQ(position(122), 25);       // Z
    EXPECT_EQ(position(8), 26);         // Backspace right after Z
    EXPECT_EQ(position(307), 29);       // Right Alt, right after Enter
    EXPECT_EQ(position(13), 28);
    EXPECT_LT(position(256), position(257)); // Keypad 0 before Keypad 1
    EXPECT_EQ(pool.back().sdlKey, 39);       // Apostrophe
    // Escape must not be in the pool at all, so the search runs to the end.
    EXPECT_EQ(position(27), static_cast<long>(pool.size()));
}

TEST(KeyTablesTest, VirtualKeysAreDistinctAndOthersAreUnknown) {
    for (const auto& e : sdlKeyMapping) {
        SCOPED_TRACE(e.sdlKey);
        // Going back from the virtual key must reach the same entry. Two different keys sharing
        // one virtual key would fail here, because the lookup can return only one of them.
        EXPECT_EQ(sdlKeyForVirtKey(e.virtKey), e.sdlKey);
    }
    EXPECT_EQ(sdlKeyForVirtKey(91), std::nullopt);   // Windows key
    EXPECT_EQ(sdlKeyForVirtKey(18), std::nullopt);   // generic Alt
    EXPECT_EQ(sdlKeyForScancode(227), std::nullopt); // SDL2 left GUI
    EXPECT_EQ(virtKeyForSdlKey(311), std::nullopt);  // SDL 1.2 left Windows key
}

TEST(KeyTablesTest, DerivedTablesCoverEveryKnownKey) {
    // Not const, because the end of the test changes this copy to show that a later call is
    // unaffected.
    auto classic = classicMapperKeyNumbers();
    const auto staging = stagingMapperKeyNumbers();
    // Equal sizes also rule out an SDL key listed twice, which would collapse into one map entry
    // and leave the map smaller than the table.
    EXPECT_EQ(classic.size(), sdlKeyByScancode.size());
    EXPECT_EQ(staging.size(), sdlKeyByScancode.size());
    for (const auto& [from, to] : classic) {
        EXPECT_EQ(from, to);
    }
    for (const auto& e : sdlKeyByScancode) {
        EXPECT_EQ(staging.at(e.sdlKey), static_cast<int32_t>(e.scancode));
    }
    // Each call builds a new table.
    classic[273] = 0;
    EXPECT_EQ(classicMapperKeyNumbers().at(273), 273);
}

} // namespace
} // namespace wisp
