/*
 * Checks which keyboard keys stand in for controller bindings. Each case builds two players,
 * flattens their bindings into one list and compares the result slot by slot: a keyboard binding
 * yields nothing, a controller binding yields the next letter that no binding in the list uses.
 * Position is the only link between input and result, so the order of the list matters.
 */
#include "dosbox/SpareKeys.h"

#include "DosboxTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace wisp {
namespace {

using test::keyBinding;
using test::padAxis;
using test::padButton;
using test::padHat;
using Keys = std::vector<std::optional<int32_t>>;
constexpr std::nullopt_t none = std::nullopt;

// The fourteen bindings in assignment order: P1 esc, P2 esc, P1 six, P2 six.
struct Players {
    InputBinding p1Esc = keyBinding(27, "Escape");
    InputBinding p2Esc = keyBinding(27, "Escape");
    std::vector<InputBinding> p1 = {keyBinding(273, "Up"),    keyBinding(274, "Down"),
                                    keyBinding(276, "Left"),  keyBinding(275, "Right"),
                                    keyBinding(13, "Return"), keyBinding(303, "Right Shift")};
    std::vector<InputBinding> p2 = {keyBinding(119, "W"),          keyBinding(115, "S"),
                                    keyBinding(97, "A"),           keyBinding(100, "D"),
                                    keyBinding(304, "Left Shift"), keyBinding(306, "Left Ctrl")};

    // Slots 0 and 1 are the two escapes, 2 to 7 player 1 and 8 to 13 player 2; the expected lists
    // below rely on this order.
    std::vector<InputBinding> bound() const {
        std::vector<InputBinding> out = {p1Esc, p2Esc};
        out.insert(out.end(), p1.begin(), p1.end());
        out.insert(out.end(), p2.begin(), p2.end());
        return out;
    }
};

// Replaces only the six moves; player 1's esc stays on the keyboard.
Players p1MovesOnPad() {
    Players p;
    p.p1 = {padHat(0, 0, 1), padHat(0, 0, 4), padHat(0, 0, 8),
            padHat(0, 0, 2), padButton(0, 0), padButton(0, 1)};
    return p;
}

struct SpareCase {
    const char* name;
    Players players;
    Keys expected;
};

std::vector<SpareCase> spareCases() {
    std::vector<SpareCase> cases;
    cases.push_back({"all on the keyboard", Players{}, Keys(14, none)});

    // W, S, A and D of player 2 are left out: B, C, E, F, G, H.
    cases.push_back({"player 1 moves on a pad",
                     p1MovesOnPad(),
                     {none, none, 98, 99, 101, 102, 103, 104, none, none, none, none, none, none}});

    // Esc sits in slot 0 and is served first, so it takes 98 and the moves shift along to 99, 101
    // and onwards. 100 is player 2's D and is skipped.
    Players allPad = p1MovesOnPad();
    allPad.p1Esc = padButton(0, 7);
    cases.push_back({"player 1 esc takes the first spare key",
                     allPad,
                     {98, none, 99, 101, 102, 103, 104, 105, none, none, none, none, none, none}});

    // B is now bound, so the first spare key is 99 and not 98.
    Players escOnB = p1MovesOnPad();
    escOnB.p2Esc = keyBinding(98, "B");
    cases.push_back({"a keyboard esc is never handed out",
                     escOnB,
                     {none, none, 99, 101, 102, 103, 104, 105, none, none, none, none, none, none}});

    // Slots 2 and 6 hold the same button but get 98 and 99: keys are given per binding, not per
    // distinct button.
    Players twice;
    twice.p1[0] = padButton(1, 3);
    twice.p1[4] = padButton(1, 3);
    cases.push_back({"the same button twice takes two keys",
                     twice,
                     {none, none, 98, none, none, none, 99, none, none, none, none, none, none, none}});

    // With no keyboard binding left, even W, A, S and D are free, and the fourteen slots get 97 to
    // 110, A to N.
    Players everything;
    everything.p1Esc = padButton(0, 6);
    everything.p2Esc = padButton(1, 6);
    for (int i = 0; i < 6; ++i) {
        everything.p1[i] = padAxis(0, i, -1);
        everything.p2[i] = padAxis(1, i, 1);
    }
    cases.push_back({"everything on pads",
                     everything,
                     {97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}});
    return cases;
}

TEST(SpareKeysTest, ControllerBindingsTakeSpareKeysInOrder) {
    for (const SpareCase& c : spareCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assignSpareKeys(c.players.bound()), c.expected);
    }
}

} // namespace
} // namespace wisp
