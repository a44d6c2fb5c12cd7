/*
 * Replays scripted key events into an InputDisplay and compares the text it then gives for each
 * player. The table at the end holds the events and both expected lines of each case, and the
 * single test body runs once per row. Each run builds its own display, so no history passes from
 * one case to the next.
 */
#include "app/InputDisplay.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace wisp {
namespace {

// One call to note(): up is false for a press and true for the release that ends it. An input's
// length is the difference between the two frame values.
struct Noted {
    int player;
    const char* action;
    bool up;
    int32_t frame;
};

struct DisplayCase {
    const char* label;
    std::vector<Noted> inputs;
    std::string player1, player2;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DisplayCase. A failure then names the case by its label.
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.label;
}

class InputDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(InputDisplayTest, ShowsEachPlayersLastInputsNewestFirst) {
    InputDisplay display;
    for (const Noted& n : GetParam().inputs) {
        display.note(n.player, n.action, n.up, n.frame);
    }
    // Both lines are compared in every case, so an input credited to the wrong player fails even
    // when its text is right.
    EXPECT_EQ(display.line(0), GetParam().player1);
    EXPECT_EQ(display.line(1), GetParam().player2);
}

// Lengths are release frame minus press frame: left held from 0 to 6 gives 6, punch from 4 to 30
// gives 26, and punch comes first because it was pressed later. A repeated press keeps the first
// frame, hence 9 - 1 = 8. The last case makes nine presses, so the oldest "up" drops out. Labels
// become test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputDisplayTest,
    ::testing::Values(
        DisplayCase{"Nothing", {}, "", ""},
        DisplayCase{"HeldShowsAPlus", {{0, "punch", false, 10}}, "P+", ""},
        DisplayCase{"ReleasedShowsItsFrames", {{0, "up", false, 10}, {0, "up", true, 22}}, "\u2191 12", ""},
        DisplayCase{"AtLeastOneFrame", {{1, "kick", false, 5}, {1, "kick", true, 5}}, "", "K 1"},
        DisplayCase{"EveryActionHasItsSymbol",
                    {{0, "up", false, 0},
                     {0, "down", false, 0},
                     {0, "left", false, 0},
                     {0, "right", false, 0},
                     {0, "punch", false, 0},
                     {0, "kick", false, 0}},
                    "K+  P+  \u2192+  \u2190+  \u2193+  \u2191+",
                    ""},
        DisplayCase{"ARepeatedPressIsNotANewInput",
                    {{0, "left", false, 1}, {0, "left", false, 3}, {0, "left", true, 9}},
                    "\u2190 8",
                    ""},
        DisplayCase{
            "OverlappingInputs",
            {{1, "left", false, 0}, {1, "punch", false, 4}, {1, "left", true, 6}, {1, "punch", true, 30}},
            "",
            "P 26  \u2190 6"},
        DisplayCase{"EscapeIsNoGameAction", {{0, "esc", false, 0}}, "", ""},
        DisplayCase{"OnlyTheLastEightStay",
                    {{0, "up", false, 0},
                     {0, "up", true, 1},
                     {0, "down", false, 2},
                     {0, "down", true, 3},
                     {0, "left", false, 4},
                     {0, "left", true, 5},
                     {0, "right", false, 6},
                     {0, "right", true, 7},
                     {0, "punch", false, 8},
                     {0, "punch", true, 9},
                     {0, "kick", false, 10},
                     {0, "kick", true, 11},
                     {0, "up", false, 12},
                     {0, "up", true, 14},
                     {0, "down", false, 15},
                     {0, "down", true, 18},
                     {0, "left", false, 19}},
                    "\u2190+  \u2193 3  \u2191 2  K 1  P 1  \u2192 1  \u2190 1  \u2193 1",
                    ""}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace wisp
