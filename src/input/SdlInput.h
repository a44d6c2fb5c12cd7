#pragma once

#include "settings/InputBinding.h"

#include <SDL2/SDL.h>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace wisp {

// One digital change of a device input, queued by the device until event processing takes
// it: a direction that became active (press) or inactive (release).
struct ControllerEvent {
    // AXIS, BUTTON or HAT; never KEY.
    ControlType type = ControlType::BUTTON;
    // Button, axis or hat number within the device.
    int32_t id = 0;
    // AXIS: -1 or +1. HAT: one direction bit. BUTTON: the hat bit a D-pad button stands for,
    // else 0.
    int32_t direction = 0;
    bool release = false;

    bool operator==(const ControllerEvent&) const = default;
};

// Last known state of one button, axis or hat. The number is fixed, the state changes.
struct Button {
    int32_t buttonId = 0;
    bool pressed = false;
    bool operator==(const Button&) const = default;
};

struct Axis {
    int32_t axisId = 0;
    // -1, 0 or +1.
    int32_t direction = 0;
    bool operator==(const Axis&) const = default;
};

struct Hat {
    int32_t hatId = 0;
    // The hat's current bit set (SDL's bits: up 1, right 2, down 4, left 8).
    int32_t direction = 0;
    bool operator==(const Hat&) const = default;
};

// "ControllerEvent(type=BUTTON, id=11, direction=1, release=false)", "Button(buttonId=3,
// pressed=true)", "Axis(axisId=0, direction=-1)", "Hat(hatId=0, direction=3)".
std::string toString(const ControllerEvent& event);
std::string toString(const Button& button);
std::string toString(const Axis& axis);
std::string toString(const Hat& hat);
std::ostream& operator<<(std::ostream& out, const ControllerEvent& event);
std::ostream& operator<<(std::ostream& out, const Button& button);
std::ostream& operator<<(std::ostream& out, const Axis& axis);
std::ostream& operator<<(std::ostream& out, const Hat& hat);

// Axis values beyond this distance from the centre count as pushed; the limit itself is
// still centred.
inline constexpr int32_t axisDeadZone = 12800;

// -1, 0 or +1 for a signed 16-bit axis value.
int32_t axisDirection(int32_t value);

// Applies one axis reading to `axes`: queues the release of the old side and/or the press of
// the new side. Unknown axes and movement within one zone queue nothing.
void updateAxis(std::map<uint8_t, Axis>& axes, uint8_t axis, int32_t value,
                std::deque<ControllerEvent>& events);

// An attached input device.
class Controller {
public:
    virtual ~Controller() = default;
    // The SDL device index the device was opened with.
    virtual int getDeviceId() const = 0;
};

// A device driven by SDL. It receives the SDL events that belong to it, keeps the state of
// its buttons, axes and hats and queues every change as a ControllerEvent.
//
// The SDL handle is released only by close(); a device dropped without close() leaves its
// handle to SDL_Quit, so destroying a device after SDL has shut down is safe.
class SdlInput : public Controller {
public:
    // Releases the SDL handle. Logs the closing only while the device is still attached.
    // Further calls do nothing.
    virtual void close() = 0;
    // The SDL instance id under which SDL reports this device's events; -1 once closed.
    virtual int getCurrentId() const = 0;
    // The live queue; the consumer takes events from the front or clears it.
    virtual std::deque<ControllerEvent>& getEvents() = 0;
    // Each takes one SDL event and updates state and queue. A controller takes only
    // controller events, a raw joystick only joystick events; others change nothing.
    virtual void updateControllerAxis(const SDL_Event& event) = 0;
    virtual void updateControllerButton(const SDL_Event& event) = 0;
    virtual void updateControllerHat(const SDL_Event& event) = 0;
};

// The window's list of attached devices, in the order they were added.
using DeviceList = std::vector<std::unique_ptr<SdlInput>>;

} // namespace wisp

template <> struct std::hash<wisp::ControllerEvent> {
    size_t operator()(const wisp::ControllerEvent& event) const noexcept;
};
