/*
 * Drives a MenuList through moves and checks which items its window shows, where the lines stand
 * and which item is highlighted. Each case takes a fresh list, draws it, then draws again after
 * each move, since the scroll position is only observed through frames. The item count is passed
 * to each step and draw, while select takes an index alone.
 */
#include "app/menu/MenuList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wisp {
namespace {

// What a list shows after some moves: the items in its window, top to bottom, where each
// line is, and which one is highlighted.
struct Shown {
    std::vector<int> items;
    std::vector<int> tops;
    int highlighted = -1;
};

// Collects what draw reports, in the order it reports it. With no highlighted line, as for an
// empty list, highlighted stays -1, which is also how a second highlight is noticed.
Shown show(MenuList& list, int count) {
    Shown shown;
    list.draw(count, [&](int index, int top, bool highlighted) {
        shown.items.push_back(index);
        shown.tops.push_back(top);
        if (highlighted) {
            EXPECT_EQ(shown.highlighted, -1) << "two lines highlighted";
            shown.highlighted = index;
        }
    });
    return shown;
}

std::vector<int> range(int from, int to) {
    std::vector<int> items;
    for (int i = from; i <= to; ++i) {
        items.push_back(i);
    }
    return items;
}

// A step of a case: a move through the list (+1 Down, -1 Up) or the pointer on an item.
struct Move {
    enum class Kind { STEP, POINT } kind;
    // For STEP the distance given to step; for POINT the item's index in the whole list, not a
    // line of the window. With items 4 to 11 shown, pointAt(6) is the third line.
    int value;
};
constexpr Move kDown{Move::Kind::STEP, 1};
constexpr Move kUp{Move::Kind::STEP, -1};
Move pointAt(int item) {
    return {Move::Kind::POINT, item};
}
std::vector<Move> times(int count, Move move) {
    return std::vector<Move>(static_cast<size_t>(count), move);
}
std::vector<Move> operator+(std::vector<Move> a, const std::vector<Move>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MenuListTest, TheWindowFollowsTheSelectionRoundBothEnds) {
    struct Case {
        const char* what;
        int count;
        std::vector<Move> moves; // each followed by a frame, as the menus draw after input
        // The window holds eight lines. Eleven Downs in twelve items select 11, so the first item
        // shown is 11 - 7 = 4. Seven Ups then reach 4, still the top line; the eighth reaches 3
        // and the window becomes 3 to 10.
        Shown expected;
    } cases[] = {
        {"a short list shows everything from the top", 3, {}, {{0, 1, 2}, {40, 66, 92}, 0}},
        {"an empty list shows nothing and moves nowhere", 0, times(3, kDown) + times(5, kUp), {{}, {}, -1}},
        {"a long list shows its first eight", 12, {}, {range(0, 7), {}, 0}},
        {"Down to the last line shown does not scroll", 12, times(7, kDown), {range(0, 7), {}, 7}},
        {"Down past the last line shown scrolls by one", 12, times(8, kDown), {range(1, 8), {}, 8}},
        {"Down to the end keeps the last item at the bottom", 12, times(11, kDown), {range(4, 11), {}, 11}},
        {"Down past the end goes round to the top", 12, times(12, kDown), {range(0, 7), {}, 0}},
        {"Up from the top goes round to the end", 12, {kUp}, {range(4, 11), {}, 11}},
        {"Up in a scrolled list scrolls back only past the top line",
         12,
         times(11, kDown) + times(7, kUp),
         {range(4, 11), {}, 4}},
        {"Up above the top line shown scrolls by one",
         12,
         times(11, kDown) + times(8, kUp),
         {range(3, 10), {}, 3}},
        {"the pointer on a line of the scrolled window selects that item",
         12,
         times(11, kDown) + std::vector<Move>{pointAt(6)},
         {range(4, 11), {}, 6}},
        {"Down after the pointer goes on from the item it chose",
         12,
         times(11, kDown) + std::vector<Move>{pointAt(6), kDown},
         {range(4, 11), {}, 7}},
        {"a selection left past the end by a shorter list goes round",
         4,
         std::vector<Move>{pointAt(9)},
         {range(0, 3), {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuList list;
        show(list, c.count);
        for (const Move& move : c.moves) {
            if (move.kind == Move::Kind::STEP) {
                list.step(move.value, c.count);
            } else {
                // The index is not checked against a count here: 9 goes to a list of four, and
                // after the next draw the selection is expected at 0.
                list.select(move.value);
            }
            show(list, c.count);
        }
        const Shown shown = show(list, c.count);
        EXPECT_EQ(shown.items, c.expected.items);
        EXPECT_EQ(shown.highlighted, c.expected.highlighted);
        // Cases without tops leave the pixels to the loop below; the short list pins them as
        // numbers, 26 apart.
        if (!c.expected.tops.empty()) {
            EXPECT_EQ(shown.tops, c.expected.tops);
        }
        // An empty list has no first item, and front() on an empty vector is undefined.
        if (c.count > 0) {
            EXPECT_EQ(list.selected(), c.expected.highlighted);
            EXPECT_EQ(list.first(), c.expected.items.front());
        }
        // The window's lines stand one below the other from the top, whichever items it shows.
        for (size_t line = 0; line < shown.tops.size(); ++line) {
            EXPECT_EQ(shown.tops[line], MenuList::lineTop(static_cast<int>(line)));
        }
    }
}

TEST(MenuListTest, ResetGoesBackToTheTop) {
    MenuList list;
    // Ten steps select item 10 and scroll the window to 3 to 10, so the reset has both a selection
    // and a scroll position to undo.
    for (int i = 0; i < 10; ++i) {
        list.step(1, 12);
        show(list, 12);
    }
    list.reset();
    const Shown shown = show(list, 12);
    EXPECT_EQ(shown.items, range(0, 7));
    EXPECT_EQ(shown.highlighted, 0);
}

} // namespace
} // namespace wisp
