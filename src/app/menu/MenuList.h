#pragma once

#include "app/menu/WispMenu.h"

namespace wisp {

// A list longer than the screen holds: a window of `visibleLines` lines, one above the other
// from the top left of the menu area, scrolled so that the highlighted line is always in it.
// The list knows positions only; its menu keeps the items and draws each shown line where
// the list says. Up and Down go round from either end; the pointer selects a shown line by
// the item's index, which is the row its line is drawn with.
class MenuList {
public:
    static constexpr int lineX = 18 * WispMenu::scale;
    static constexpr int firstLineY = 20 * WispMenu::scale;
    static constexpr int lineStep = 13 * WispMenu::scale;
    static constexpr int defaultVisibleLines = 8;

    explicit MenuList(int visibleLines = defaultVisibleLines) : visible_(visibleLines) {}

    // Back to the first item, at the top.
    void reset() {
        selected_ = 0;
        first_ = 0;
    }
    // One step through `count` items, round from either end; nothing in an empty list.
    void step(int direction, int count) {
        if (count > 0) {
            selected_ = ((selected_ + direction) % count + count) % count;
        }
    }
    // The pointer is on the line of item `index`.
    void select(int index) { selected_ = index; }
    // Brings the selection into the list of `count` items (past either end it goes round)
    // and scrolls the window so that it shows the selection. Drawing does this first.
    void keepInView(int count);
    // The top of the line at place `line` (0 for the top line) of the window.
    static constexpr int lineTop(int line) { return firstLineY + lineStep * line; }

    // Shows `count` items: keeps the selection in view, then calls `drawLine(index, y,
    // selected)` for each item in the window, top to bottom.
    template <typename DrawLine> void draw(int count, DrawLine&& drawLine) {
        keepInView(count);
        for (int line = 0; line < visible_ && first_ + line < count; ++line) {
            drawLine(first_ + line, lineTop(line), first_ + line == selected_);
        }
    }

    int selected() const { return selected_; }
    // The item on the top line.
    int first() const { return first_; }
    int visibleLines() const { return visible_; }

private:
    int visible_;
    int selected_ = 0;
    int first_ = 0;
};

} // namespace wisp
