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

    void clear() { lines_.clear(); }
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

private:
    std::vector<Line> lines_;
};

} // namespace wisp
