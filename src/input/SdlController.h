#pragma once

#include "input/SdlInput.h"

#include <SDL2/SDL.h>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace wisp {

// A device that SDL knows as a game controller: named buttons and axes, with the D-pad
// reported as buttons 11 (up), 12 (down), 13 (left) and 14 (right).
class SdlController : public SdlInput {
public:
    // Hat bit that each D-pad button stands for.
    static const std::map<uint8_t, int32_t> directions;

    // Opens the controller at an SDL device index; nothing when SDL cannot open it.
    static std::unique_ptr<SdlController> open(int deviceId);

    // Takes ownership of `controller`, opened from device index `controllerId`.
    SdlController(int controllerId, SDL_GameController* controller);
    SdlController(const SdlController&) = delete;
    SdlController& operator=(const SdlController&) = delete;

    int getDeviceId() const override { return controllerId_; }
    void close() override;
    int getCurrentId() const override;
    std::deque<ControllerEvent>& getEvents() override { return events_; }
    void updateControllerAxis(const SDL_Event& event) override;
    void updateControllerButton(const SDL_Event& event) override;
    // A game controller holds no hat state.
    void updateControllerHat(const SDL_Event& /*event*/) override {}

    const std::map<uint8_t, Button>& buttons() const { return buttons_; }
    const std::map<uint8_t, Axis>& axes() const { return axes_; }

private:
    SDL_GameController* controller_;
    std::map<uint8_t, Button> buttons_;
    std::map<uint8_t, Axis> axes_;
    std::deque<ControllerEvent> events_;
    int controllerId_;
};

} // namespace wisp
