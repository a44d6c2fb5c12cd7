#pragma once

#include "settings/ButtonMap.h"

#include <string>

namespace wisp::test {

inline ButtonMap keyBinding(int32_t sdlKey, const char* name) {
    return ButtonMap{ControlType::KEY, -1, sdlKey, std::string(name), -1, 0};
}

inline ButtonMap padButton(int32_t controller, int32_t button) {
    return ButtonMap{ControlType::BUTTON,
                     controller,
                     0,
                     "Pad " + std::to_string(controller) + " Button " + std::to_string(button),
                     button,
                     1};
}

inline ButtonMap padAxis(int32_t controller, int32_t axis, int32_t direction) {
    return ButtonMap{ControlType::AXIS, controller, 0, "Pad Axis", axis, direction};
}

inline ButtonMap padHat(int32_t controller, int32_t hat, int32_t position) {
    return ButtonMap{ControlType::HAT, controller, 0, "Pad Hat", hat, position};
}

} // namespace wisp::test
