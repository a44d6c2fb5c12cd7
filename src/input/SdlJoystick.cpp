/*
 * Drives a device through SDL's raw joystick calls and turns its events into queued
 * ControllerEvents. The constructor asks SDL how many buttons, axes and hats there are and stores
 * a neutral state for each. The update methods then queue an event only where a reading differs
 * from that state, so repeated readings add nothing. After close() the handle is null.
 */
#include "input/SdlJoystick.h"

#include "platform/Log.h"

#include <array>
#include <string>

namespace wisp {

std::unique_ptr<SdlJoystick> SdlJoystick::open(int deviceId) {
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceId);
    if (joystick == nullptr) {
        return nullptr;
    }
    // The null check comes first because the constructor queries the handle at once.
    return std::make_unique<SdlJoystick>(deviceId, joystick);
}

SdlJoystick::SdlJoystick(int controllerId, SDL_Joystick* controller)
    : controller_(controller), controllerId_(controllerId) {
    writeLog("Creating joystick " + std::to_string(controllerId));
    int nButtons = SDL_JoystickNumButtons(controller);
    writeLog("Found " + std::to_string(nButtons) + " buttons");
    // SDL events carry these numbers in 8 bits, and so do the map keys. Without the limit, number
    // 256 would be cast to key 0.
    for (int i = 0; i < nButtons && i <= UINT8_MAX; ++i) {
        buttons_.emplace(static_cast<uint8_t>(i), Button{i, false});
    }
    int nAxes = SDL_JoystickNumAxes(controller);
    writeLog("Found " + std::to_string(nAxes) + " axes");
    for (int i = 0; i < nAxes && i <= UINT8_MAX; ++i) {
        axes_.emplace(static_cast<uint8_t>(i), Axis{i, 0});
    }
    int nHats = SDL_JoystickNumHats(controller);
    writeLog("Found " + std::to_string(nHats) + " hats");
    for (int i = 0; i < nHats && i <= UINT8_MAX; ++i) {
        hats_.emplace(static_cast<uint8_t>(i), Hat{i, 0});
    }
}

void SdlJoystick::close() {
    if (controller_ == nullptr) {
        return;
    }
    // Asked before the handle is closed, since SDL may free it then.
    if (SDL_JoystickGetAttached(controller_)) {
        writeLog("Closing joystick " + std::to_string(controllerId_));
    }
    // A detached joystick is released too: SDL keeps it until it is closed.
    SDL_JoystickClose(controller_);
    // Makes a second close() return early and getCurrentId() answer -1.
    controller_ = nullptr;
}

int SdlJoystick::getCurrentId() const {
    if (controller_ == nullptr) {
        return -1;
    }
    return SDL_JoystickInstanceID(controller_);
}

void SdlJoystick::updateControllerAxis(const SDL_Event& event) {
    if (event.type != SDL_JOYAXISMOTION) {
        return;
    }
    updateAxis(axes_, event.jaxis.axis, event.jaxis.value, events_);
}

void SdlJoystick::updateControllerButton(const SDL_Event& event) {
    bool down;
    if (event.type == SDL_JOYBUTTONDOWN) {
        down = true;
    } else if (event.type == SDL_JOYBUTTONUP) {
        down = false;
    } else {
        return;
    }
    uint8_t button = event.jbutton.button;
    auto it = buttons_.find(button);
    // A number beyond those counted at opening is dropped, and so is a repeat of the stored state.
    if (it == buttons_.end() || it->second.pressed == down) {
        return;
    }
    it->second.pressed = down;
    events_.push_back(ControllerEvent{ControlType::BUTTON, button, 0, !down});
}

void SdlJoystick::updateControllerHat(const SDL_Event& event) {
    if (event.type != SDL_JOYHATMOTION) {
        return;
    }
    auto it = hats_.find(event.jhat.hat);
    if (it == hats_.end()) {
        return;
    }
    int32_t dir = event.jhat.value;
    // XOR leaves the bits that differ. From up (1) to up and right (3) it gives 2, so only the
    // press of right is queued. Events follow the bit order rather than releases first: from down
    // (4) to up (1), the press of up comes before the release of down.
    int32_t changed = it->second.direction ^ dir;
    // Vertical before horizontal: up, down, left, right.
    constexpr std::array<int32_t, 4> order = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
    for (int32_t bit : order) {
        if ((changed & bit) != 0) {
            events_.push_back(ControllerEvent{ControlType::HAT, event.jhat.hat, bit, (dir & bit) == 0});
        }
    }
    it->second.direction = dir;
}

} // namespace wisp
