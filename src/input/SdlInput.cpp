/*
 * Turns axis readings into digital press and release events, and gives events and input states a
 * text form and, for events, a hash. A reading goes through axisDirection; updateAxis then
 * compares the result with the stored side, queues the difference and stores the new side. The
 * stream operators go through toString, so both forms print the same text.
 */
#include "input/SdlInput.h"

#include <functional>

namespace wisp {

std::string toString(const ControllerEvent& event) {
    return "ControllerEvent(type=" + std::string(controlTypeName(event.type)) +
           ", id=" + std::to_string(event.id) + ", direction=" + std::to_string(event.direction) +
           ", release=" + (event.release ? "true" : "false") + ")";
}

std::string toString(const Button& button) {
    return "Button(buttonId=" + std::to_string(button.buttonId) +
           ", pressed=" + (button.pressed ? "true" : "false") + ")";
}

std::string toString(const Axis& axis) {
    return "Axis(axisId=" + std::to_string(axis.axisId) + ", direction=" + std::to_string(axis.direction) +
           ")";
}

std::string toString(const Hat& hat) {
    return "Hat(hatId=" + std::to_string(hat.hatId) + ", direction=" + std::to_string(hat.direction) + ")";
}

std::ostream& operator<<(std::ostream& out, const ControllerEvent& event) {
    return out << toString(event);
}
std::ostream& operator<<(std::ostream& out, const Button& button) {
    return out << toString(button);
}
std::ostream& operator<<(std::ostream& out, const Axis& axis) {
    return out << toString(axis);
}
std::ostream& operator<<(std::ostream& out, const Hat& hat) {
    return out << toString(hat);
}

int32_t axisDirection(int32_t value) {
    if (value < -axisDeadZone) {
        return -1;
    }
    if (value > axisDeadZone) {
        return 1;
    }
    return 0;
}

void updateAxis(std::map<uint8_t, Axis>& axes, uint8_t axis, int32_t value,
                std::deque<ControllerEvent>& events) {
    int32_t dir = axisDirection(value);
    auto it = axes.find(axis);
    if (it == axes.end() || it->second.direction == dir) {
        return;
    }
    Axis& state = it->second;
    // The release is queued before the press, so a consumer does not see both sides held. With
    // side -1 stored, a reading of 20000 queues the release of -1, then the press of +1.
    if (state.direction != 0) {
        events.push_back(ControllerEvent{ControlType::AXIS, axis, state.direction, true});
    }
    if (dir != 0) {
        events.push_back(ControllerEvent{ControlType::AXIS, axis, dir, false});
    }
    state.direction = dir;
}

} // namespace wisp

size_t std::hash<wisp::ControllerEvent>::operator()(const wisp::ControllerEvent& event) const noexcept {
    // Mixes the same four fields that operator== compares, so equal events hash alike. Multiplying
    // by 31 at each step makes the result depend on which field holds a value.
    size_t h = std::hash<int32_t>{}(static_cast<int32_t>(event.type));
    for (int32_t field : {event.id, event.direction, static_cast<int32_t>(event.release)}) {
        h = h * 31 + std::hash<int32_t>{}(field);
    }
    return h;
}
