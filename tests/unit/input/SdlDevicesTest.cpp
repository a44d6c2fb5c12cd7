/*
 * Feeds hand-built SDL events to the controller and joystick wrappers and checks the press and
 * release events they queue. Each device sits on a virtual SDL pad. Events go straight to the
 * update methods, not through SDL's queue, and the device's own list is then drained and compared
 * in order. The DeviceTest cases run once per pad kind, with the helpers choosing the matching SDL
 * event type. Table-driven tests open a new device for each case, because a device remembers its
 * last state and the result depends on what came before.
 */
#include "InputTestSupport.h"
#include "input/SdlController.h"
#include "input/SdlJoystick.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace wisp::test {
namespace {

// `index` is SDL's device index, as attachPad returns it. A null result means that the device
// could not be opened, so callers check before using it.
std::unique_ptr<SdlInput> openPad(PadKind kind, int index) {
    if (kind == PadKind::CONTROLLER) {
        return SdlController::open(index);
    }
    return SdlJoystick::open(index);
}

// Attaches a further virtual device on each call. It stays attached until SDL_Quit in TearDown, so
// each case in a loop gets a device with fresh state.
std::unique_ptr<SdlInput> openPad(PadKind kind) {
    auto device = openPad(kind, attachPad(kind));
    EXPECT_NE(device, nullptr) << SDL_GetError();
    return device;
}

// Copies first and clears second, since getEvents gives access to the device's own list. A second
// call returns just what was queued in between.
std::vector<ControllerEvent> takeEvents(SdlInput& device) {
    std::vector<ControllerEvent> events(device.getEvents().begin(), device.getEvents().end());
    device.getEvents().clear();
    return events;
}

// The instance id in `which` stays 0 and is not set to the device's. The tests call the device
// directly, so routing events by id plays no part here.
SDL_Event axisEvent(PadKind kind, uint8_t axis, int16_t value) {
    SDL_Event event{};
    if (kind == PadKind::CONTROLLER) {
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.axis = axis;
        event.caxis.value = value;
    } else {
        event.type = SDL_JOYAXISMOTION;
        event.jaxis.axis = axis;
        event.jaxis.value = value;
    }
    return event;
}

// cbutton and jbutton are members of the SDL_Event union, so the type and the member filled in
// have to belong to the same kind.
SDL_Event buttonEvent(PadKind kind, uint8_t button, bool down) {
    SDL_Event event{};
    if (kind == PadKind::CONTROLLER) {
        event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        event.cbutton.button = button;
    } else {
        event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        event.jbutton.button = button;
    }
    return event;
}

// Takes no kind, because SDL reports hats for joysticks only; a game controller's D-pad arrives as
// buttons.
SDL_Event hatEvent(uint8_t hat, uint8_t value) {
    SDL_Event event{};
    event.type = SDL_JOYHATMOTION;
    event.jhat.hat = hat;
    event.jhat.value = value;
    return event;
}

// The last field is the release flag, false here and true in release(). press(ControlType::AXIS,
// 1, -1) means axis 1 pushed to its negative side.
ControllerEvent press(ControlType type, int32_t id, int32_t direction) {
    return {type, id, direction, false};
}
ControllerEvent release(ControlType type, int32_t id, int32_t direction) {
    return {type, id, direction, true};
}

class DeviceTest : public SdlInputTest, public ::testing::WithParamInterface<PadKind> {};

// The lambda names each run after its kind, so a failure reads "/controller" or "/joystick"
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceTest, ::testing::Values(PadKind::CONTROLLER, PadKind::JOYSTICK),
                         [](const auto& info) { return std::string(padKindName(info.param)); });

// `values` go in order to one device that starts centred; `expected` is the whole queue
// afterwards.
struct AxisCase {
    const char* what;
    uint8_t axis;
    std::vector<int16_t> values;
    std::vector<ControllerEvent> expected;
};

// The dead zone runs from -12800 to 12800, both ends included. A reading comes down to a direction
// of -1, 0 or 1, and events are queued when that direction changes. 20000, 32767 and 12801 all
// give 1, hence a single press. 32767 followed by -32768 jumps from 1 to -1 with no centre reading
// between, and the old direction must be released before the new one is pressed.
TEST_P(DeviceTest, AxisReadingsBecomePressesAndReleasesOutsideTheDeadZone) {
    constexpr ControlType A = ControlType::AXIS;
    const AxisCase cases[] = {
        {"the limits count as centred", 0, {12800, -12800, 0}, {}},
        {"just past the positive limit", 0, {12801}, {press(A, 0, 1)}},
        {"just past the negative limit", 1, {-12801}, {press(A, 1, -1)}},
        {"full deflection both ways",
         0,
         {-32768, 0, 32767},
         {press(A, 0, -1), release(A, 0, -1), press(A, 0, 1)}},
        {"movement within one zone", 1, {20000, 32767, 12801}, {press(A, 1, 1)}},
        {"swing across releases first",
         0,
         {32767, -32768},
         {press(A, 0, 1), release(A, 0, 1), press(A, 0, -1)}},
        {"back to the centre", 0, {-20000, 12800}, {press(A, 0, -1), release(A, 0, -1)}},
        {"an axis the device lacks", 9, {32767, 0}, {}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = openPad(GetParam());
        ASSERT_NE(device, nullptr);
        for (int16_t value : c.values) {
            device->updateControllerAxis(axisEvent(GetParam(), c.axis, value));
        }
        EXPECT_EQ(takeEvents(*device), c.expected);
    }
}

struct ButtonStep {
    uint8_t button;
    bool down;
};

// The two kinds need separate expectations because they differ in the buttons they know at the
// start and in how D-pad buttons are reported.
struct ButtonCase {
    const char* what;
    std::vector<ButtonStep> steps;
    std::vector<ControllerEvent> controllerExpected;
    std::vector<ControllerEvent> joystickExpected;
};

// Events come from comparing each change with the stored state, so two downs and two ups of button
// 1 give one press and one release. The direction is 0 for plain buttons. For the controller's
// D-pad it is the SDL hat bit: button 11 gives 1 (up), 12 gives 4 (down), 13 gives 8 (left) and 14
// gives 2 (right), while the id stays the button number.
TEST_P(DeviceTest, ButtonChangesAreQueuedOncePerChange) {
    constexpr ControlType B = ControlType::BUTTON;
    const ButtonCase cases[] = {
        {"press and release",
         {{0, true}, {0, false}},
         {press(B, 0, 0), release(B, 0, 0)},
         {press(B, 0, 0), release(B, 0, 0)}},
        {"repeated downs and ups",
         {{1, true}, {1, true}, {1, false}, {1, false}},
         {press(B, 1, 0), release(B, 1, 0)},
         {press(B, 1, 0), release(B, 1, 0)}},
        // A controller button never seen is taken to be pressed when it first goes up;
        // a stick knows all its buttons from the start.
        {"first event is an up", {{3, false}, {3, false}}, {release(B, 3, 0)}, {}},
        // The stick has buttons 0 to 3 only; the controller learns new ones.
        {"a button beyond the stick's count", {{4, true}}, {press(B, 4, 0)}, {}},
        // The D-pad buttons stand for hat directions on a controller.
        {"D-pad up", {{11, true}, {11, false}}, {press(B, 11, 1), release(B, 11, 1)}, {}},
        {"D-pad left", {{13, true}}, {press(B, 13, 8)}, {}},
        {"D-pad down and right", {{12, true}, {14, true}}, {press(B, 12, 4), press(B, 14, 2)}, {}},
        {"D-pad starts released", {{12, false}}, {}, {}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = openPad(GetParam());
        ASSERT_NE(device, nullptr);
        for (const ButtonStep& step : c.steps) {
            device->updateControllerButton(buttonEvent(GetParam(), step.button, step.down));
        }
        EXPECT_EQ(takeEvents(*device),
                  GetParam() == PadKind::CONTROLLER ? c.controllerExpected : c.joystickExpected);
    }
}

TEST_P(DeviceTest, EventsOfOtherKindsChangeNothing) {
    auto device = openPad(GetParam());
    ASSERT_NE(device, nullptr);
    // A controller also receives the raw joystick events of its device (same instance id),
    // whose numbers are not the controller's; a stick ignores controller events.
    PadKind other = GetParam() == PadKind::CONTROLLER ? PadKind::JOYSTICK : PadKind::CONTROLLER;
    // Button 0 down and axis 0 at full deflection would each queue a press under the device's own
    // event type, so an empty queue shows that the type is checked.
    device->updateControllerButton(buttonEvent(other, 0, true));
    device->updateControllerAxis(axisEvent(other, 0, -32768));
    // Left out for the stick, where a hat event is one of its own and would queue a press.
    if (GetParam() == PadKind::CONTROLLER) {
        device->updateControllerHat(hatEvent(0, SDL_HAT_UP));
    }
    EXPECT_TRUE(device->getEvents().empty());
}

TEST_P(DeviceTest, OpeningLogsTheDeviceAndItsCounts) {
    int index = attachPad(GetParam());
    std::unique_ptr<SdlInput> device;
    // The pad is attached before the capture starts, so the text compared below comes from the
    // opening alone.
    std::string log = capturedLog([&] { device = openPad(GetParam(), index); });
    ASSERT_NE(device, nullptr);
    // The device id is the SDL index used for opening, whereas the current id is the instance id.
    // SDL may renumber indexes as devices come and go; an instance id stays with its device.
    EXPECT_EQ(device->getDeviceId(), index);
    EXPECT_EQ(device->getCurrentId(), SDL_JoystickGetDeviceInstanceID(index));
    if (GetParam() == PadKind::CONTROLLER) {
        EXPECT_EQ(log, "Creating controller " + std::to_string(index) + "\nFound " +
                           std::to_string(SDL_CONTROLLER_BUTTON_MAX) + " buttons\nFound " +
                           std::to_string(SDL_CONTROLLER_AXIS_MAX) + " axes\nFound 0 hats\n");
        // The cast holds because openPad chose the class from the same parameter. Only the four
        // D-pad buttons have an entry after opening, each released; this is fewer than the count
        // in the log, as other buttons are added by their first event.
        auto& controller = static_cast<SdlController&>(*device);
        EXPECT_EQ(controller.buttons().size(), 4u);
        for (uint8_t b : {11, 12, 13, 14}) {
            EXPECT_EQ(controller.buttons().at(b), (Button{b, false}));
        }
        EXPECT_EQ(controller.axes().size(), static_cast<size_t>(SDL_CONTROLLER_AXIS_MAX));
    } else {
        EXPECT_EQ(log, "Creating joystick " + std::to_string(index) +
                           "\nFound 4 buttons\nFound 2 axes\nFound 1 hats\n");
        auto& joystick = static_cast<SdlJoystick&>(*device);
        EXPECT_EQ(joystick.buttons().size(), 4u);
        EXPECT_EQ(joystick.axes().size(), 2u);
        EXPECT_EQ(joystick.hats().at(0), (Hat{0, 0}));
    }
}

TEST_P(DeviceTest, OpeningAMissingDeviceGivesNothing) {
    EXPECT_EQ(openPad(GetParam(), 5), nullptr);
    // SDL also returns -1 when attaching a virtual device fails, so that value must lead to null
    // as well.
    EXPECT_EQ(openPad(GetParam(), -1), nullptr);
}

TEST_P(DeviceTest, CloseLogsOnlyWhileAttachedAndReleasesTheHandleOnce) {
    const char* text = GetParam() == PadKind::CONTROLLER ? "Closing controller " : "Closing joystick ";
    for (bool detachFirst : {false, true}) {
        SCOPED_TRACE(detachFirst ? "detached" : "attached");
        int index = attachPad(GetParam());
        auto device = openPad(GetParam(), index);
        ASSERT_NE(device, nullptr);
        // Read before closing, which resets the current id to -1; the SDL lookup further down
        // needs the old value.
        SDL_JoystickID instanceId = device->getCurrentId();
        // Here the device disappears while the wrapper still holds its handle. Closing then logs
        // nothing but still has to give the handle back.
        if (detachFirst) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        }
        // Both closes run inside the capture, so the single expected line also proves that the
        // second one logs nothing.
        std::string log = capturedLog([&] {
            device->close();
            device->close();
        });
        EXPECT_EQ(log, detachFirst ? std::string() : text + std::to_string(index) + "\n");
        EXPECT_EQ(device->getCurrentId(), -1);
        // Released: SDL no longer has it open.
        EXPECT_EQ(SDL_JoystickFromInstanceID(instanceId), nullptr);
        // Removes the pad of the attached round, so that the next round starts without it.
        if (!detachFirst) {
            ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        }
    }
}

struct HatCase {
    const char* what;
    std::vector<uint8_t> values;
    std::vector<ControllerEvent> expected;
};

// A hat value is a bit mask: up 1, right 2, down 4, left 8. Each bit that differs from the last
// value queues one event, checked in the order up, down, left, right. From up-left (1 + 8 = 9) to
// down-right (4 + 2 = 6) all four differ, giving release 1, press 4, release 8, press 2. Releases
// are therefore not grouped first, unlike an axis swing.
TEST_F(SdlInputTest, HatChangesAreQueuedUpDownLeftRight) {
    constexpr ControlType H = ControlType::HAT;
    const HatCase cases[] = {
        {"centre to up-right", {SDL_HAT_RIGHTUP}, {press(H, 0, 1), press(H, 0, 2)}},
        {"up-right to centre",
         {SDL_HAT_RIGHTUP, SDL_HAT_CENTERED},
         {press(H, 0, 1), press(H, 0, 2), release(H, 0, 1), release(H, 0, 2)}},
        {"up to up-right", {SDL_HAT_UP, SDL_HAT_RIGHTUP}, {press(H, 0, 1), press(H, 0, 2)}},
        {"up-left to down-right",
         {SDL_HAT_LEFTUP, SDL_HAT_RIGHTDOWN},
         {press(H, 0, 1), press(H, 0, 8), release(H, 0, 1), press(H, 0, 4), release(H, 0, 8),
          press(H, 0, 2)}},
        {"the same position again", {SDL_HAT_DOWN, SDL_HAT_DOWN}, {press(H, 0, 4)}},
    };
    for (const HatCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = openPad(PadKind::JOYSTICK);
        ASSERT_NE(device, nullptr);
        for (uint8_t value : c.values) {
            device->updateControllerHat(hatEvent(0, value));
        }
        EXPECT_EQ(takeEvents(*device), c.expected);
    }
    auto device = openPad(PadKind::JOYSTICK);
    device->updateControllerHat(hatEvent(1, SDL_HAT_UP));
    EXPECT_TRUE(device->getEvents().empty()) << "a hat the stick lacks";
}

TEST(ControllerEventTest, TextFormsNameEveryField) {
    EXPECT_EQ(toString(ControllerEvent{ControlType::BUTTON, 11, 1, false}),
              "ControllerEvent(type=BUTTON, id=11, direction=1, release=false)");
    EXPECT_EQ(toString(Button{3, true}), "Button(buttonId=3, pressed=true)");
    EXPECT_EQ(toString(Axis{0, -1}), "Axis(axisId=0, direction=-1)");
    // The direction prints as the raw mask: 9 is up (1) plus left (8).
    EXPECT_EQ(toString(Hat{1, 9}), "Hat(hatId=1, direction=9)");
}

} // namespace
} // namespace wisp::test
