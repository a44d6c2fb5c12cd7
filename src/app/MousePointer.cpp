#include "app/MousePointer.h"

#include "app/menu/WispMenu.h"

#include <cstdlib>

namespace wisp {

namespace {

// The keys whose commands the mouse gives, as the keyboard delivers them.
ButtonMap key(int32_t sdlKey, const char* name) {
    return ButtonMap{ControlType::KEY, -1, sdlKey, name, -1, 0};
}

} // namespace

bool MousePointer::menusTakeThePointer() const {
    return !games_.running() && !menus_.waitsForAnyInput();
}

const MenuLines::Line* MousePointer::pointAt(int x, int y) {
    if (games_.networkChecks().joinCheckShown()) {
        return nullptr;
    }
    const MenuLines::Line* line = lines_.at(x, y);
    return line != nullptr && line->menu->pointAt(line->row) ? line : nullptr;
}

void MousePointer::moved(int x, int y) {
    if (menusTakeThePointer()) {
        pointAt(x, y);
    }
}

void MousePointer::pressed(int button, std::optional<std::pair<int, int>> at) {
    if (input_.dosBoxNotResponding()) {
        // The panel's one line then: "End DOSBox".
        if (button == 1 && at && pointAt(at->first, at->second) != nullptr) {
            input_.handleInput(key(13, "Return"), false);
        }
        return;
    }
    if (!menusTakeThePointer()) {
        return;
    }
    if (button == 3) {
        input_.handleInput(key(27, "Escape"), false);
    } else if (button == 1 && at && pointAt(at->first, at->second) != nullptr) {
        input_.handleInput(key(13, "Return"), false);
    }
}

void MousePointer::wheel(int steps) {
    if (!menusTakeThePointer()) {
        return;
    }
    const ButtonMap step = steps > 0 ? key(273, "Up") : key(274, "Down");
    for (int i = std::abs(steps); i > 0; --i) {
        input_.handleInput(step, false);
    }
}

} // namespace wisp
