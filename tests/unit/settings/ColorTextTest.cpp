/*
 * Checks the conversion between colour bytes and hexadecimal text in both directions. Bytes of any
 * tested length become upper-case digits, while text gives exactly three bytes and falls back to
 * black when it is no colour.
 */
#include "settings/ColorText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace wisp {
namespace {

TEST(ColorTextTest, BytesToText) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0, 15, 16}, "000F10"},    {{255, 128, 0}, "FF8000"}, {{0xAB, 0xCD, 0xEF}, "ABCDEF"}, {{}, ""},
        {{1, 2, 3, 4}, "01020304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colorToString(c.bytes), c.text);
    }
}

TEST(ColorTextTest, TextToBytes) {
    struct Case {
        const char* text;
        std::array<uint8_t, 3> color;
    };
    // The first six characters decide: text after them is ignored, but a leading space or # shifts
    // the digits and gives black. "+F+F+F" guards against number parsing that would accept signs.
    const Case cases[] = {
        {"000F10", {0, 15, 16}},
        {"FF8000", {255, 128, 0}},
        {"ff8000", {255, 128, 0}},
        {"aBcDeF", {0xAB, 0xCD, 0xEF}},
        {"FF8000 and more", {255, 128, 0}},
        // Not colours: black, never an error.
        {"", {0, 0, 0}},
        {"FF800", {0, 0, 0}},
        {"GG8000", {0, 0, 0}},
        {"FF80G0", {0, 0, 0}},
        {" FF8000", {0, 0, 0}},
        {"#FF8000", {0, 0, 0}},
        {"+F+F+F", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringToColor(c.text), c.color);
    }
}

} // namespace
} // namespace wisp
