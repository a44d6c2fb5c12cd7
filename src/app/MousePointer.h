#pragma once

#include "app/GameSession.h"
#include "app/InputRouter.h"
#include "app/menu/MenuLines.h"

#include <optional>
#include <utility>

namespace wisp {

class WispMenu;

// The mouse in the menus: a line the pointer moves onto is selected, a left click on a line
// runs it as Enter would, a right click anywhere goes back as Escape would and the wheel moves
// through a list as the arrow keys do. The commands go the way of the keyboard's (so that the
// menus, the join check and their states see no difference); nothing while a game runs or
// while a menu waits for a binding to be pressed, except a click on "End DOSBox" while DOSBox
// is not responding.
class MousePointer {
public:
    MousePointer(const MenuLines& lines, GameSession& games, InputRouter& input, WispMenu& menus)
        : lines_(lines), games_(games), input_(input), menus_(menus) {}

    void moved(int x, int y);
    // `button`: 1 left, 3 right; `at`: where in the picture, nothing outside it.
    void pressed(int button, std::optional<std::pair<int, int>> at);
    // Positive steps move up the list.
    void wheel(int steps);

private:
    bool menusTakeThePointer() const;
    // The line at a point, selected; null when there is none or its menu takes no input now.
    const MenuLines::Line* pointAt(int x, int y);

    const MenuLines& lines_;
    GameSession& games_;
    InputRouter& input_;
    WispMenu& menus_;
};

} // namespace wisp
