#pragma once

#include "input/SdlInput.h"
#include "settings/InputBinding.h"

#include <SDL2/SDL.h>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wisp {

// Where processed input goes: the application object.
class InputTarget {
public:
    virtual ~InputTarget() = default;
    virtual void handleInput(const InputBinding& input, bool release) = 0;
    virtual void quit() = 0;
};

// The single place where input enters the program. One pass empties SDL's event queue
// without waiting: window close, key presses, device attach and removal, and device input
// routed to the device it belongs to. Then it turns each device's queued changes into named
// bindings for the target.
//
// The device list and the enable flag belong to the window; the processor reads the flag
// live, so a handler that switches controllers off takes effect within the same pass.
class EventProcessor {
public:
    EventProcessor(DeviceList& joysticks, const bool& joyEnabled)
        : joysticks_(joysticks), joyEnabled_(joyEnabled) {}

    // Polls SDL until its queue is empty, handing events this class does not handle (window
    // events and the like) to `other`, then drains the device queues.
    void processEvents(InputTarget& project, const std::function<void(const SDL_Event&)>& other = nullptr);

    // Handles one SDL event; false when it is not an input event.
    bool handleEvent(const SDL_Event& event, InputTarget& project);

    // Delivers every queued device event, device by device in list order, after what devices
    // removed during this pass still had queued (the releases SDL sends for inputs held at
    // removal, so that no key stays down); with controllers switched off the queues are only
    // emptied.
    void deliverDeviceEvents(InputTarget& project);

    // How many controller inputs (presses and releases) this processor handed on.
    size_t deliveredInputs() const { return delivered_; }

    // The instance ids of the devices removed by this processor, in order of removal.
    const std::vector<SDL_JoystickID>& removedDevices() const { return removedIds_; }

    // The first device whose current instance id is `instanceId`, or null.
    SdlInput* findDevice(SDL_JoystickID instanceId) const;

    // The binding of a key press: a KEY binding with the SDL 1.2 key number and SDL's key
    // name; nothing for keys outside the known set.
    static std::optional<InputBinding> keyBinding(const SDL_KeyboardEvent& key);
    // The binding of one device event of the device with instance id `instanceId`, named
    // "Joy 0 Axis 1 -", "Joy 0 Hat 0 8" or "Joy 1 Button 3".
    static InputBinding controllerBinding(const ControllerEvent& event, int instanceId);

private:
    struct RemovedEvents {
        int instanceId;
        std::deque<ControllerEvent> events;
    };

    void attach(int deviceIndex);
    void remove(SDL_JoystickID instanceId, std::string_view logText);
    void deliver(InputTarget& project, const ControllerEvent& event, int instanceId);

    DeviceList& joysticks_;
    const bool& joyEnabled_;
    std::vector<RemovedEvents> removed_;
    std::vector<SDL_JoystickID> removedIds_;
    size_t delivered_ = 0;
};

} // namespace wisp
