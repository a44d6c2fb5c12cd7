#pragma once

#include "input/SdlInput.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace wisp {

// Any other joystick, through SDL's raw joystick interface: numbered buttons, axes and hats.
class SdlJoystick : public SdlInput {
public:
    // Opens the joystick at an SDL device index; nothing when SDL cannot open it.
    static std::unique_ptr<SdlJoystick> open(int deviceId);

    // Takes ownership of `controller`, opened from device index `controllerId`.
    SdlJoystick(int controllerId, SDL_Joystick* controller);
    SdlJoystick(const SdlJoystick&) = delete;
    SdlJoystick& operator=(const SdlJoystick&) = delete;

    int getDeviceId() const override { return controllerId_; }
    void close() override;
    // The instance id of the opened joystick. Device indices shift when another device is
    // removed, instance ids never do.
    int getCurrentId() const override;
    std::deque<ControllerEvent>& getEvents() override { return events_; }
    void updateControllerAxis(const SDL_Event& event) override;
    void updateControllerButton(const SDL_Event& event) override;
    void updateControllerHat(const SDL_Event& event) override;

    const std::map<uint8_t, Button>& buttons() const { return buttons_; }
    const std::map<uint8_t, Axis>& axes() const { return axes_; }
    const std::map<uint8_t, Hat>& hats() const { return hats_; }

private:
    SDL_Joystick* controller_;
    std::map<uint8_t, Button> buttons_;
    std::map<uint8_t, Axis> axes_;
    std::map<uint8_t, Hat> hats_;
    std::deque<ControllerEvent> events_;
    int controllerId_;
};

} // namespace wisp
