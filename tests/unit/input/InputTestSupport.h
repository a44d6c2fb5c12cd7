#pragma once

#include "fakes/TestSupport.h"
#include "input/SdlInput.h"
#include "platform/Log.h"
#include "settings/InputBinding.h"
#include "ui/WispWindow.h"

#include <SDL2/SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp::test {

// SDL with the dummy video driver and the joystick and controller subsystems, started for
// each test and shut down after it (which also detaches every virtual device).
class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setEnvironment("SDL_VIDEODRIVER", "dummy");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0)
            << SDL_GetError();
        SDL_JoystickEventState(SDL_ENABLE);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_Quit(); }
};

enum class PadKind { CONTROLLER, JOYSTICK };

inline const char* padKindName(PadKind kind) {
    return kind == PadKind::CONTROLLER ? "controller" : "joystick";
}

inline void PrintTo(PadKind kind, std::ostream* os) {
    *os << padKindName(kind);
}

// A virtual device: a game controller with every SDL controller button and axis (the D-pad
// on buttons 11 to 14), or a raw stick with 2 axes, 4 buttons and 1 hat. Returns the SDL
// device index.
inline int attachPad(PadKind kind) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    if (kind == PadKind::CONTROLLER) {
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual pad";
    } else {
        desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.nhats = 1;
        desc.name = "Virtual stick";
    }
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
}

// What the application saw, in order.
struct Call {
    enum class Kind { INPUT, QUIT } kind = Kind::INPUT;
    InputBinding input;
    bool release = false;
    bool operator==(const Call&) const = default;
};

inline Call inputCall(InputBinding input, bool release) {
    return {Call::Kind::INPUT, std::move(input), release};
}
inline Call quitCall() {
    return {Call::Kind::QUIT, InputBinding{}, false};
}

inline void PrintTo(const Call& call, std::ostream* out) {
    const char* kinds[] = {"input", "quit"};
    *out << kinds[static_cast<int>(call.kind)];
    if (call.kind != Call::Kind::QUIT) {
        const InputBinding& b = call.input;
        *out << "(" << controlTypeName(b.type) << " controlId=" << b.controlId << " sdlKey=" << b.sdlKey
             << " name=" << (b.name ? "\"" + *b.name + "\"" : std::string("none")) << " axisId=" << b.axisId
             << " direction=" << b.direction << (call.release ? " release" : " press") << ")";
    }
}

// The application side: records every call.
class RecordingTarget : public EventTarget {
public:
    void handleInput(const InputBinding& input, bool release) override {
        calls.push_back(inputCall(input, release));
        if (throwOnInput) {
            throwOnInput = false;
            throw std::runtime_error("handler failed");
        }
    }
    void quit() override { calls.push_back(quitCall()); }

    std::vector<Call> calls;
    // The next handleInput throws once, after recording the call.
    bool throwOnInput = false;
};

inline InputBinding keyBinding(int32_t sdlKey, std::string name) {
    return InputBinding{ControlType::KEY, -1, sdlKey, std::move(name), -1, 0};
}

// A controller binding of the device with `instanceId`, named "Joy <instanceId> " + `label`.
inline InputBinding padBinding(ControlType type, int instanceId, int32_t id, int32_t direction,
                               const char* label) {
    return InputBinding{type, instanceId, 0, "Joy " + std::to_string(instanceId) + " " + label,
                        id,   direction};
}

// Log lines written while `body` runs, without the timestamps of a build that logs with them.
template <class Body> std::string capturedLog(Body&& body) {
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    body();
    std::string raw = ::testing::internal::GetCapturedStdout();
    if constexpr (debug) {
        return raw;
    }
    std::string lines;
    for (size_t start = 0; start < raw.size();) {
        size_t end = raw.find('\n', start);
        end = end == std::string::npos ? raw.size() : end + 1;
        std::string line = raw.substr(start, end - start);
        if (line.starts_with('[')) {
            size_t close = line.find("] ");
            line.erase(0, close == std::string::npos ? 0 : close + 2);
        }
        lines += line;
        start = end;
    }
    return lines;
}

} // namespace wisp::test
