#include "input/SdlController.h"

#include "platform/Log.h"

#include <string>

namespace wisp {

const std::map<uint8_t, int32_t> SdlController::directions = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_HAT_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_HAT_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_HAT_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_HAT_RIGHT},
};

std::unique_ptr<SdlController> SdlController::open(int deviceId) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceId);
    if (controller == nullptr) {
        return nullptr;
    }
    return std::make_unique<SdlController>(deviceId, controller);
}

SdlController::SdlController(int controllerId, SDL_GameController* controller)
    : controller_(controller), controllerId_(controllerId) {
    writeLog("Creating controller " + std::to_string(controllerId));
    SDL_Joystick* joy = SDL_GameControllerGetJoystick(controller);
    int nButtons = SDL_JoystickNumButtons(joy);
    writeLog("Found " + std::to_string(nButtons) + " buttons");
    // Only the D-pad is known up front; other buttons are added on their first event.
    for (const auto& [button, direction] : directions) {
        buttons_.emplace(button, Button{button, false});
    }
    int nAxes = SDL_JoystickNumAxes(joy);
    writeLog("Found " + std::to_string(nAxes) + " axes");
    for (int i = 0; i < nAxes && i <= UINT8_MAX; ++i) {
        axes_.emplace(static_cast<uint8_t>(i), Axis{i, 0});
    }
    int nHats = SDL_JoystickNumHats(joy);
    writeLog("Found " + std::to_string(nHats) + " hats");
}

void SdlController::close() {
    if (controller_ == nullptr) {
        return;
    }
    if (SDL_GameControllerGetAttached(controller_)) {
        writeLog("Closing controller " + std::to_string(controllerId_));
    }
    // A detached controller is released too: SDL keeps it until it is closed.
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
}

int SdlController::getCurrentId() const {
    if (controller_ == nullptr) {
        return -1;
    }
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
}

void SdlController::updateControllerAxis(const SDL_Event& event) {
    // The raw joystick events of a controller carry the same instance id but raw axis
    // numbers (and triggers resting at the negative end): only the mapped axes count.
    if (event.type != SDL_CONTROLLERAXISMOTION) {
        return;
    }
    updateAxis(axes_, event.caxis.axis, event.caxis.value, events_);
}

void SdlController::updateControllerButton(const SDL_Event& event) {
    uint8_t button = event.cbutton.button;
    bool down;
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        down = true;
    } else if (event.type == SDL_CONTROLLERBUTTONUP) {
        down = false;
    } else {
        return;
    }
    // A button not seen before is taken to be in the opposite state, so its first event
    // always counts.
    Button& state = buttons_.try_emplace(button, Button{button, !down}).first->second;
    if (state.pressed == down) {
        return;
    }
    state.pressed = down;
    auto direction = directions.find(button);
    events_.push_back(ControllerEvent{ControlType::BUTTON, button,
                                      direction != directions.end() ? direction->second : 0, !down});
}

} // namespace wisp
