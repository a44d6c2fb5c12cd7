#include "app/MousePointer.h"

#include "app/menu/GameMenu.h"
#include "app/menu/WispMenu.h"

#include <cstdlib>

namespace wisp {

namespace {

// The keys whose commands the mouse gives, as the keyboard delivers them.
InputBinding key(int32_t sdlKey, const char* name) {
    return InputBinding{ControlType::KEY, -1, sdlKey, name, -1, 0};
}

} // namespace

bool MousePointer::menusTakeThePointer() const {
    return !games_.running() && !menus_.waitsForAnyInput();
}

const MenuLines::Line* MousePointer::pointAt(int x, int y) {
    if (games_.networkChecks().joinCheckShown()) {
        return nullptr;
    }
    // Asked through the menus on screen: a line of a list drawn in the last frame but no
    // longer shown (another tab chosen since) takes nothing.
    const MenuLines::Line* line = lines_.at(x, y);
    return line != nullptr && menus_.pointAtLine(*line->menu, line->row) ? line : nullptr;
}

void MousePointer::moved(int x, int y) {
    if (menusTakeThePointer()) {
        pointAt(x, y);
    }
}

void MousePointer::pressed(int button, std::optional<std::pair<int, int>> at) {
    if (games_.running()) {
        // Only a line of the game's panel takes a click: "End DOSBox" while DOSBox is not
        // responding, the host's "Copy Address".
        const MenuLines::Line* line = button == 1 && at ? lines_.at(at->first, at->second) : nullptr;
        if (line != nullptr && line->row == GameMenu::endDosBoxRow) {
            if (input_.dosBoxNotResponding()) {
                input_.handleInput(key(13, "Return"), false);
            }
        } else if (line != nullptr) {
            menus_.clickInGame(*line->menu, line->row);
        }
        return;
    }
    if (!menusTakeThePointer()) {
        return;
    }
    if (button == 3) {
        input_.handleInput(key(27, "Escape"), false);
    } else if (button == 1 && at) {
        // A click on a tab only shows it; a click on a line runs that line.
        const MenuLines::Line* line = pointAt(at->first, at->second);
        if (line != nullptr && line->menu->clickRuns()) {
            input_.handleInput(key(13, "Return"), false);
        }
    }
}

void MousePointer::wheel(int steps) {
    if (!menusTakeThePointer()) {
        return;
    }
    const InputBinding step = steps > 0 ? key(273, "Up") : key(274, "Down");
    for (int i = std::abs(steps); i > 0; --i) {
        input_.handleInput(step, false);
    }
}

} // namespace wisp
