/*
 * Routes SDL events to the application and to the open devices in two steps. handleEvent passes
 * key presses and quit to the target at once, but hands device changes to the device, whose queue
 * holds them; deliverDeviceEvents turns those queues into bindings once SDL has no more events.
 * Within one pass, keys therefore reach the target ahead of device inputs that arrived before
 * them. Handlers may change the device list or the enable flag along the way, which shapes how the
 * delivery loops are written.
 */
#include "input/EventProcessor.h"

#include "dosbox/KeyTables.h"
#include "input/SdlController.h"
#include "input/SdlJoystick.h"
#include "platform/Log.h"

#include <string>

namespace wisp {

void EventProcessor::processEvents(InputTarget& project, const std::function<void(const SDL_Event&)>& other) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!handleEvent(event, project) && other) {
            other(event);
        }
    }
    deliverDeviceEvents(project);
}

bool EventProcessor::handleEvent(const SDL_Event& event, InputTarget& project) {
    switch (event.type) {
    case SDL_QUIT:
        project.quit();
        return true;
    // Only key presses are taken: SDL_KEYUP falls to the default branch and goes to `other`. A key
    // without a binding still counts as handled.
    case SDL_KEYDOWN:
        if (auto input = keyBinding(event.key)) {
            project.handleInput(*input, false);
        }
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        // Joystick and controller events land in the same device method, so it is given the whole
        // event, type included. An event for a device not in the list is dropped.
        if (SdlInput* device = findDevice(event.jbutton.which)) {
            device->updateControllerButton(event);
        }
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (SdlInput* device = findDevice(event.cbutton.which)) {
            device->updateControllerButton(event);
        }
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (SdlInput* device = findDevice(event.caxis.which)) {
            device->updateControllerAxis(event);
        }
        return true;
    case SDL_JOYAXISMOTION:
        if (SdlInput* device = findDevice(event.jaxis.which)) {
            device->updateControllerAxis(event);
        }
        return true;
    case SDL_JOYHATMOTION:
        if (SdlInput* device = findDevice(event.jhat.which)) {
            device->updateControllerHat(event);
        }
        return true;
    // For added devices `which` is a device index, for removed ones an instance id. The joystick
    // event can be read through cdevice because both SDL structs begin with the same fields.
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_JOYDEVICEADDED:
        if (joyEnabled_) {
            attach(event.cdevice.which);
        }
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (joyEnabled_) {
            remove(event.cdevice.which, "SDL detected controller removed instanceId:");
        }
        return true;
    case SDL_JOYDEVICEREMOVED:
        if (joyEnabled_) {
            remove(event.jdevice.which, "SDL detected joystick removed instanceId:");
        }
        return true;
    default:
        return false;
    }
}

void EventProcessor::attach(int deviceIndex) {
    writeLog("SDL detected new device id:" + std::to_string(deviceIndex));
    // SDL announces a game controller twice, as a joystick and as a controller. Compare
    // instance ids, not device indices: indices shift when a device is removed, so a stored
    // index may now belong to another device.
    SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // SDL gives -1 for an index it cannot resolve; the duplicate check is then skipped and opening
    // is still tried.
    if (instanceId >= 0 && findDevice(instanceId) != nullptr) {
        writeLog("Deduped.");
        return;
    }
    std::unique_ptr<SdlInput> device;
    if (SDL_IsGameController(deviceIndex)) {
        device = SdlController::open(deviceIndex);
    } else {
        device = SdlJoystick::open(deviceIndex);
    }
    // A null device is not listed, so the loops over the list need no null check.
    if (device) {
        joysticks_.push_back(std::move(device));
    }
}

void EventProcessor::remove(SDL_JoystickID instanceId, std::string_view logText) {
    writeLog(std::string(logText) + std::to_string(instanceId));
    // A game controller's removal is announced twice as well; the second call finds no match and
    // only logs.
    for (auto it = joysticks_.begin(); it != joysticks_.end(); ++it) {
        if ((*it)->getCurrentId() == instanceId) {
            // The queue belongs to the device, so it is moved out before the device is closed and
            // erased.
            if (!(*it)->getEvents().empty()) {
                removed_.push_back(RemovedEvents{instanceId, std::move((*it)->getEvents())});
            }
            (*it)->close();
            joysticks_.erase(it);
            removedIds_.push_back(instanceId);
            return;
        }
    }
}

SdlInput* EventProcessor::findDevice(SDL_JoystickID instanceId) const {
    for (const auto& device : joysticks_) {
        if (device->getCurrentId() == instanceId) {
            return device.get();
        }
    }
    return nullptr;
}

void EventProcessor::deliverDeviceEvents(InputTarget& project) {
    // Swapped out first: a handler may run event processing again.
    std::vector<RemovedEvents> removed;
    removed.swap(removed_);
    // If controllers are switched off, even midway, the remaining events are dropped along with
    // the local list.
    for (RemovedEvents& device : removed) {
        while (joyEnabled_ && !device.events.empty()) {
            ControllerEvent event = device.events.front();
            device.events.pop_front();
            deliver(project, event, device.instanceId);
        }
    }
    // Indices and a re-check after each handler, for the same reason.
    for (size_t i = 0; i < joysticks_.size(); ++i) {
        SdlInput* device = joysticks_[i].get();
        // A handler may destroy `device`, so the pointers are compared before anything is read
        // through it. If entry 0 is removed while i is 0, the former entry 1 moves to 0 and the
        // loop goes on at 1; the moved device keeps its queue until the next delivery.
        auto stillThere = [&] { return i < joysticks_.size() && joysticks_[i].get() == device; };
        while (stillThere() && !device->getEvents().empty()) {
            std::deque<ControllerEvent>& events = device->getEvents();
            if (!joyEnabled_) {
                events.clear();
                break;
            }
            // Taken off the queue before it is handled, so a handler that throws does not
            // see the same event again on the next pass.
            ControllerEvent event = events.front();
            events.pop_front();
            deliver(project, event, device->getCurrentId());
        }
    }
}

void EventProcessor::deliver(InputTarget& project, const ControllerEvent& event, int instanceId) {
    InputBinding input = controllerBinding(event, instanceId);
    // Counted before the handler runs, so an input whose handler throws is included.
    ++delivered_;
    project.handleInput(input, event.release);
}

std::optional<InputBinding> EventProcessor::keyBinding(const SDL_KeyboardEvent& key) {
    // The number comes from the scancode, the key's position, but the name below from the keycode,
    // which follows the keyboard layout.
    std::optional<int32_t> sdlKey = sdlKeyForScancode(static_cast<uint32_t>(key.keysym.scancode));
    if (!sdlKey) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    const char* keyName = SDL_GetKeyName(key.keysym.sym);
    // SDL returns an empty string for a key it has no name for; the binding then carries no name
    // at all.
    if (keyName != nullptr && *keyName != '\0') {
        name = keyName;
    }
    return InputBinding{ControlType::KEY, -1, *sdlKey, std::move(name), -1, 0};
}

InputBinding EventProcessor::controllerBinding(const ControllerEvent& event, int instanceId) {
    std::string name = "Joy " + std::to_string(instanceId);
    // Any axis direction other than -1 is shown as "+". The release flag is not part of the
    // binding; deliver passes it alongside.
    switch (event.type) {
    case ControlType::AXIS:
        name += " Axis " + std::to_string(event.id) + (event.direction == -1 ? " -" : " +");
        break;
    case ControlType::HAT:
        name += " Hat " + std::to_string(event.id) + " " + std::to_string(event.direction);
        break;
    case ControlType::BUTTON:
    case ControlType::KEY:
        name += " Button " + std::to_string(event.id);
        break;
    }
    return InputBinding{event.type, instanceId, 0, std::move(name), event.id, event.direction};
}

} // namespace wisp
