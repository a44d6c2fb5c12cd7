#pragma once

#include <vector>

namespace wisp {

class WispMenu;

// The menu lines a pointer can reach in the frame drawn last: where each was drawn, the
// menu that drew it and its row there. Menus add their selectable lines while drawing; the
// list is emptied before each frame.
class MenuLines {
public:
    struct Line {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        WispMenu* menu = nullptr;
        int row = 0;
    };

    void clear() {
        lines_.clear();
        textBottom_ = 0;
    }
    void add(const Line& line) { lines_.push_back(line); }
    // The line at a point of the picture; the one drawn last where lines overlap.
    const Line* at(int x, int y) const {
        for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
            if (x >= it->x && y >= it->y && x < it->x + it->w && y < it->y + it->h) {
                return &*it;
            }
        }
        return nullptr;
    }
    const std::vector<Line>& lines() const { return lines_; }

    // The lowest picture row the menus' help and hint texts reach in this frame: the lines
    // at the bottom of the screen stay below it.
    void textReaches(int bottom) { textBottom_ = bottom > textBottom_ ? bottom : textBottom_; }
    int textBottom() const { return textBottom_; }

private:
    std::vector<Line> lines_;
    int textBottom_ = 0;
};

} // namespace wisp
