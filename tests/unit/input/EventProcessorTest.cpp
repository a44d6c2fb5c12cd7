/*
 * Feeds pushed SDL events and virtual pads through EventProcessor and checks the calls a recording
 * target receives, the log text and the list of open devices. A helper attaches a pad, runs a pass
 * so that it is opened, and returns its instance id; the tests then change the pad's state through
 * the open handle and run another pass. The device list outlives the passes, while the helper
 * makes a new processor for each one. Tests that loop over several pads detach and drain after
 * each case, so that the next one starts at index 0 with an empty queue.
 */
#include "input/EventProcessor.h"
#include "InputTestSupport.h"
#include "input/SdlController.h"
#include "input/SdlJoystick.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Counts matches that do not overlap, since the search resumes behind each match. `part` must not
// be empty: a match of length 0 would be found at the same position forever.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class EventProcessorTest : public SdlInputTest {
protected:
    // Makes a new processor for each pass, so whatever carries over from one pass to the next has
    // to live in the device list, in the flag or in SDL itself.
    void process() { EventProcessor(joysticks, enabled).processEvents(target); }

    // Attaches a virtual device, lets processing take it up and forgets what that produced.
    SDL_JoystickID attachAndTakeUp(PadKind kind) {
        int index = attachPad(kind);
        // An index shifts when a pad before it is removed, but the instance id stays with the
        // device, so the id is what tests keep. It must be read while the index is still valid.
        SDL_JoystickID instanceId = SDL_JoystickGetDeviceInstanceID(index);
        capturedLog([&] { process(); });
        target.calls.clear();
        return instanceId;
    }

    // The SDL handle our device holds, for setting the virtual device's inputs.
    static SDL_Joystick* handleOf(SDL_JoystickID instanceId) {
        // SDL returns a handle here only for a joystick that is open. The handle belongs to the
        // device in the list, so callers must not close it.
        SDL_Joystick* joystick = SDL_JoystickFromInstanceID(instanceId);
        EXPECT_NE(joystick, nullptr) << "device " << instanceId << " is not open";
        return joystick;
    }

    static void pushKey(SDL_Scancode scancode, SDL_Keycode sym, Uint32 type = SDL_KEYDOWN) {
        SDL_Event event{};
        // The rest of the event stays zero. SDL_PushEvent returns 1 when the event was queued, 0
        // when a filter dropped it and a negative number on failure. A failed ASSERT leaves only
        // this helper, not the test that called it.
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void pushType(Uint32 type) {
        SDL_Event event{};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Declared outside the processor so that the devices stay open across the processors made by
    // process().
    DeviceList joysticks;
    bool enabled = true;
    RecordingTarget target;
};

// No expected binding means that the key must produce no call at all.
struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    std::optional<InputBinding> expected;
};

TEST_F(EventProcessorTest, KeyPressesBecomeKeyBindingsWithSdlKeyNumbersAndNames) {
    // SDL 2 sets bit 30 in the codes of keys without a character, so 273 for Up or 271 for Keypad
    // Enter cannot be the sym itself, while 13, 27 and 119 equal it. The case with an unknown sym
    // still gives 97 but no name: the number follows the scancode, and the name follows the sym.
    const KeyCase cases[] = {
        {"Up", SDL_SCANCODE_UP, SDLK_UP, keyBinding(273, "Up")},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, keyBinding(276, "Left")},
        {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, keyBinding(13, "Return")},
        {"Keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, keyBinding(271, "Keypad Enter")},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, keyBinding(27, "Escape")},
        {"Right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, keyBinding(303, "Right Shift")},
        {"W", SDL_SCANCODE_W, SDLK_w, keyBinding(119, "W")},
        {"a key SDL has no name for", SDL_SCANCODE_A, SDLK_UNKNOWN,
         InputBinding{ControlType::KEY, -1, 97, {}, -1, 0}},
        {"a key outside the known set", SDL_SCANCODE_F13, SDLK_F13, std::nullopt},
        {"the Windows key", SDL_SCANCODE_LGUI, SDLK_LGUI, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        target.calls.clear();
        pushKey(c.scancode, c.sym);
        process();
        if (c.expected) {
            EXPECT_THAT(target.calls, ElementsAre(inputCall(*c.expected, false)));
        } else {
            EXPECT_THAT(target.calls, IsEmpty());
        }
    }
}

TEST_F(EventProcessorTest, KeyRepeatsRepeatThePressAndReleasesAreNotReported) {
    // Two presses without a release between them are what a held key looks like. Each gives its
    // own call, and the release that follows gives none.
    pushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    pushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
    pushKey(SDL_SCANCODE_DOWN, SDLK_DOWN, SDL_KEYUP);
    process();
    Call down = inputCall(keyBinding(274, "Down"), false);
    EXPECT_THAT(target.calls, ElementsAre(down, down));
}

TEST_F(EventProcessorTest, QuitIsReportedAndTheEventsBehindItStillProcessed) {
    pushType(SDL_QUIT);
    pushType(SDL_USEREVENT);
    pushKey(SDL_SCANCODE_UP, SDLK_UP);
    std::vector<Uint32> others;
    // The optional callback receives just the user event; quit and key presses are handled by the
    // processor and must not turn up there as well.
    EventProcessor(joysticks, enabled).processEvents(target, [&](const SDL_Event& e) {
        others.push_back(e.type);
    });
    EXPECT_THAT(target.calls, ElementsAre(quitCall(), inputCall(keyBinding(273, "Up"), false)));
    EXPECT_THAT(others, ElementsAre(SDL_USEREVENT)) << "events that are not input go to the caller";
    // With a null argument SDL_PollEvent reports whether an event is waiting without removing it.
    EXPECT_EQ(SDL_PollEvent(nullptr), 0) << "the queue is empty afterwards";
}

// `dedupes` is how many announcements must be recognised as repeats.
struct AttachCase {
    PadKind kind;
    size_t dedupes;
};

TEST_F(EventProcessorTest, AttachingTakesUpEachDeviceOnceWhateverSdlAnnouncesTwice) {
    // SDL announces every device as a joystick and a pad it knows as a controller once more. The
    // controller case therefore logs 1 + 1 = 2 announcements with one dropped, and the plain
    // joystick 0 + 1 = 1 with none dropped.
    for (AttachCase c : {AttachCase{PadKind::CONTROLLER, 1}, AttachCase{PadKind::JOYSTICK, 0}}) {
        SCOPED_TRACE(padKindName(c.kind));
        joysticks.clear();
        int index = attachPad(c.kind);
        std::string log = capturedLog([&] { process(); });
        std::string announced = "SDL detected new device id:" + std::to_string(index) + "\n";
        EXPECT_EQ(countOf(log, announced), c.dedupes + 1) << log;
        EXPECT_EQ(countOf(log, "Deduped.\n"), c.dedupes) << log;
        ASSERT_EQ(joysticks.size(), 1u);
        SdlInput* device = joysticks[0].get();
        if (c.kind == PadKind::CONTROLLER) {
            EXPECT_NE(dynamic_cast<SdlController*>(device), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<SdlJoystick*>(device), nullptr);
        }
        EXPECT_EQ(device->getDeviceId(), index);
        EXPECT_EQ(device->getCurrentId(), SDL_JoystickGetDeviceInstanceID(index));
        EXPECT_THAT(target.calls, IsEmpty()) << "opening a device presses nothing";
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        // Takes the removal events out of the queue, so that the next case's log holds only its
        // own announcements and its pad gets index 0 again.
        capturedLog([&] { process(); });
    }
}

TEST_F(EventProcessorTest, DevicesAttachedWhileDisabledAreIgnored) {
    enabled = false;
    int index = attachPad(PadKind::CONTROLLER);
    std::string log = capturedLog([&] { process(); });
    EXPECT_THAT(log, Not(HasSubstr("SDL detected")));
    EXPECT_THAT(joysticks, IsEmpty());

    // Enabling later does not take it up; its input is dropped as that of an unknown device.
    enabled = true;
    // Nothing else has opened the pad, and SDL sends input events only for open joysticks, so the
    // test needs a handle of its own and has to close it at the end.
    SDL_Joystick* own = SDL_JoystickOpen(index);
    ASSERT_NE(own, nullptr);
    // This pass runs enabled and still finds nothing to open: the announcement was used up by the
    // pass made while disabled.
    process();
    SDL_JoystickSetVirtualButton(own, SDL_CONTROLLER_BUTTON_A, 1);
    process();
    EXPECT_THAT(joysticks, IsEmpty());
    EXPECT_THAT(target.calls, IsEmpty());
    SDL_JoystickClose(own);
}

TEST_F(EventProcessorTest, RemovalClosesAndDropsTheDeviceAfterDeliveringItsLastReleases) {
    for (PadKind kind : {PadKind::CONTROLLER, PadKind::JOYSTICK}) {
        SCOPED_TRACE(padKindName(kind));
        SDL_JoystickID instanceId = attachAndTakeUp(kind);
        ASSERT_EQ(joysticks.size(), 1u);
        // The press is delivered and then forgotten, so that the only call left to see is the
        // release caused by unplugging.
        SDL_JoystickSetVirtualButton(handleOf(instanceId), 0, 1);
        process();
        target.calls.clear();
        // Unplugged with the button held: SDL lets go of it before reporting the removal.
        ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
        std::string log = capturedLog([&] { process(); });
        // SDL reports every removal twice, as controller and as joystick; the second finds
        // nothing left to remove.
        std::string id = std::to_string(instanceId);
        EXPECT_EQ(log, "SDL detected controller removed instanceId:" + id +
                           "\nSDL detected joystick removed instanceId:" + id + "\n");
        EXPECT_THAT(joysticks, IsEmpty());
        EXPECT_EQ(SDL_JoystickFromInstanceID(instanceId), nullptr) << "the handle was released";
        // The device is already gone from the list, yet its release arrived with the right
        // instance id, so input has to be read before the removal is carried out.
        EXPECT_THAT(target.calls, ElementsAre(inputCall(
                                      padBinding(ControlType::BUTTON, instanceId, 0, 0, "Button 0"), true)));
    }
}

// The window lets go of whatever keys a removed pad still holds: it learns which pads went.
TEST_F(EventProcessorTest, RemovedDevicesAreNamedAfterThePass) {
    SDL_JoystickID first = attachAndTakeUp(PadKind::JOYSTICK);
    SDL_JoystickID second = attachAndTakeUp(PadKind::CONTROLLER);
    // One processor is kept for the whole test because the removed devices are asked of the object
    // that ran the pass.
    EventProcessor processor(joysticks, enabled);
    processor.processEvents(target);
    EXPECT_THAT(processor.removedDevices(), IsEmpty());
    // Index 1 goes first so that the other pad stays at index 0. The expected list follows the
    // order of removal and names each pad once, although SDL reports each removal twice.
    ASSERT_EQ(SDL_JoystickDetachVirtual(1), 0);
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    capturedLog([&] { processor.processEvents(target); });
    EXPECT_THAT(processor.removedDevices(), ElementsAre(second, first));
}

TEST_F(EventProcessorTest, RemovalIsIgnoredWhileDisabled) {
    SDL_JoystickID instanceId = attachAndTakeUp(PadKind::JOYSTICK);
    enabled = false;
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    std::string log = capturedLog([&] { process(); });
    EXPECT_THAT(log, Not(HasSubstr(std::to_string(instanceId))));
    // A removal that arrives while disabled is used up without effect, so the device stays in the
    // list.
    EXPECT_EQ(joysticks.size(), 1u);
}

TEST_F(EventProcessorTest, ANewPadIsTakenUpAfterAnotherWasRemovedAndInputStaysWithItsDevice) {
    // Pads at indices 0 and 1; removing the first moves the second to index 0, and the next
    // pad gets index 1, the index the second was opened with.
    attachAndTakeUp(PadKind::JOYSTICK);
    SDL_JoystickID second = attachAndTakeUp(PadKind::JOYSTICK);
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    capturedLog([&] { process(); });
    int index = attachPad(PadKind::JOYSTICK);
    ASSERT_EQ(index, 1);
    SDL_JoystickID third = SDL_JoystickGetDeviceInstanceID(index);
    std::string log = capturedLog([&] { process(); });
    // Repeats have to be told by instance id. Comparing indices would take the new pad at index 1
    // for the second pad, which was opened with that index, and drop it.
    EXPECT_THAT(log, Not(HasSubstr("Deduped.")));
    ASSERT_EQ(joysticks.size(), 2u);
    EXPECT_EQ(joysticks[0]->getCurrentId(), second);
    EXPECT_EQ(joysticks[1]->getCurrentId(), third);

    target.calls.clear();
    // The third pad's button is pressed before the second's, yet the calls come the other way
    // round, so the order is that of the list and not of the presses.
    SDL_JoystickSetVirtualButton(handleOf(third), 1, 1);
    SDL_JoystickSetVirtualButton(handleOf(second), 2, 1);
    process();
    // Device by device, in list order.
    EXPECT_THAT(target.calls,
                ElementsAre(inputCall(padBinding(ControlType::BUTTON, second, 2, 0, "Button 2"), false),
                            inputCall(padBinding(ControlType::BUTTON, third, 1, 0, "Button 1"), false)));
}

// Leaves out the instance id, which is not known until the pad is attached; the test adds it when
// it builds the calls.
struct Expected {
    ControlType type;
    int32_t id;
    int32_t direction;
    const char* label;
    bool release;
};

struct PadInputCase {
    const char* what;
    PadKind kind;
    // Changes the virtual device's inputs; pump between changes that must each be seen.
    std::function<void(SDL_Joystick*)> act;
    std::vector<Expected> expected;
};

TEST_F(EventProcessorTest, DeviceInputBecomesNamedBindings) {
    constexpr ControlType A = ControlType::AXIS, B = ControlType::BUTTON, H = ControlType::HAT;
    // Virtual setters only store a state, and SDL turns it into events when it updates. Without
    // the pump between the two changes, a press and its release would cancel out and nothing would
    // be seen. The steps are captured by value because the returned function outlives them.
    auto then = [](auto first, auto second) {
        return [=](SDL_Joystick* j) {
            first(j);
            SDL_PumpEvents();
            second(j);
        };
    };
    auto button = [](int b, Uint8 v) {
        return [=](SDL_Joystick* j) { SDL_JoystickSetVirtualButton(j, b, v); };
    };
    auto axis = [](int a, Sint16 v) { return [=](SDL_Joystick* j) { SDL_JoystickSetVirtualAxis(j, a, v); }; };
    auto hat = [](Uint8 v) { return [=](SDL_Joystick* j) { SDL_JoystickSetVirtualHat(j, 0, v); }; };

    // D-pad buttons carry a direction, 1 for up and 2 for right, where other buttons have 0, and
    // axes use -1 and 1. Up-right on the hat is two presses, 1 and 2. Going on to left releases 1,
    // presses 8 and releases 2, each reported separately and in that order.
    const PadInputCase cases[] = {
        {"D-pad up pressed and released",
         PadKind::CONTROLLER,
         then(button(11, 1), button(11, 0)),
         {{B, 11, 1, "Button 11", false}, {B, 11, 1, "Button 11", true}}},
        {"D-pad right", PadKind::CONTROLLER, button(14, 1), {{B, 14, 2, "Button 14", false}}},
        {"face button A", PadKind::CONTROLLER, button(0, 1), {{B, 0, 0, "Button 0", false}}},
        {"left stick fully left, then centred",
         PadKind::CONTROLLER,
         then(axis(0, -32768), axis(0, 0)),
         {{A, 0, -1, "Axis 0 -", false}, {A, 0, -1, "Axis 0 -", true}}},
        {"left stick down", PadKind::CONTROLLER, axis(1, 32767), {{A, 1, 1, "Axis 1 +", false}}},
        {"left stick inside the dead zone", PadKind::CONTROLLER, axis(0, -12800), {}},
        // The raw trigger rests at the negative end; only the controller's own axis counts.
        {"trigger pulled and let go",
         PadKind::CONTROLLER,
         then(axis(4, 32767), axis(4, -32768)),
         {{A, 4, 1, "Axis 4 +", false}, {A, 4, 1, "Axis 4 +", true}}},
        {"stick button 3",
         PadKind::JOYSTICK,
         then(button(3, 1), button(3, 0)),
         {{B, 3, 0, "Button 3", false}, {B, 3, 0, "Button 3", true}}},
        {"stick pushed up", PadKind::JOYSTICK, axis(1, -32768), {{A, 1, -1, "Axis 1 -", false}}},
        {"hat up-right, then left",
         PadKind::JOYSTICK,
         then(hat(SDL_HAT_RIGHTUP), hat(SDL_HAT_LEFT)),
         {{H, 0, 1, "Hat 0 1", false},
          {H, 0, 2, "Hat 0 2", false},
          {H, 0, 1, "Hat 0 1", true},
          {H, 0, 8, "Hat 0 8", false},
          {H, 0, 2, "Hat 0 2", true}}},
    };
    for (const PadInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        joysticks.clear();
        SDL_JoystickID instanceId = attachAndTakeUp(c.kind);
        c.act(handleOf(instanceId));
        // A single pass must report both changes of a two-step case, press and release alike, from
        // the events queued so far.
        process();
        std::vector<Call> expected;
        for (const Expected& e : c.expected) {
            expected.push_back(
                inputCall(padBinding(e.type, instanceId, e.id, e.direction, e.label), e.release));
        }
        // The whole list is compared, so the dead zone case, which expects nothing, fails on a
        // stray call.
        EXPECT_EQ(target.calls, expected);
        // The next case detaches index 0 as well, so this pad has to be gone and its closing
        // events used up before another is attached.
        ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
        capturedLog([&] { process(); });
        target.calls.clear();
    }
}

TEST_F(EventProcessorTest, InputWhileDisabledIsDroppedAndNotReplayed) {
    SDL_JoystickID instanceId = attachAndTakeUp(PadKind::CONTROLLER);
    SDL_Joystick* pad = handleOf(instanceId);
    enabled = false;
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    process();
    EXPECT_THAT(target.calls, IsEmpty());
    enabled = true;
    process();
    EXPECT_THAT(target.calls, IsEmpty()) << "the press was discarded";
    // The device kept following the hardware, so letting go is still a release.
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    process();
    EXPECT_THAT(target.calls,
                ElementsAre(inputCall(padBinding(ControlType::BUTTON, instanceId, 0, 0, "Button 0"), true)));
}

TEST_F(EventProcessorTest, AHandlerThatThrowsDoesNotGetTheSameEventAgain) {
    SDL_JoystickID instanceId = attachAndTakeUp(PadKind::CONTROLLER);
    SDL_Joystick* pad = handleOf(instanceId);
    SDL_JoystickSetVirtualButton(pad, 0, 1);
    SDL_JoystickSetVirtualButton(pad, 1, 1);
    // The target notes the call before throwing and throws just once: button 0 appears in the
    // list, and the second pass runs through. That pass starts at button 1, so an event counts as
    // used before its handler runs, and the ones behind it are not lost.
    target.throwOnInput = true;
    EXPECT_THROW(process(), std::runtime_error);
    process();
    EXPECT_THAT(target.calls,
                ElementsAre(inputCall(padBinding(ControlType::BUTTON, instanceId, 0, 0, "Button 0"), false),
                            inputCall(padBinding(ControlType::BUTTON, instanceId, 1, 0, "Button 1"), false)));
}

} // namespace
} // namespace wisp::test
