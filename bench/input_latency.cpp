// Time from a controller button press to its binding reaching the application, through the
// path the main loop runs: wait for events with SDL_WaitEventTimeout, then process them.
// A second thread presses a virtual game controller's button at random moments while the
// loop waits, as a player would. Also measured: the processing alone, with the press made
// on the loop's own thread just before one processing pass.
//
// Usage: input_latency [presses]   (default 1000). Needs no display (SDL's dummy video
// driver). Target: median press-to-binding latency under 2 ms.

#include "BenchSupport.h"
#include "input/EventProcessor.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Records when each press arrives, measured from the moment stored in `pressedAt`.
class LatencyTarget : public wisp::InputTarget {
public:
    void handleInput(const wisp::InputBinding& /*input*/, bool release) override {
        if (release) {
            releases.fetch_add(1);
            return;
        }
        latenciesMicros.push_back(static_cast<double>(nowNanos() - pressedAt.load()) / 1000.0);
        presses.fetch_add(1);
    }
    void quit() override {}

    std::atomic<int64_t> pressedAt{0};
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
    std::vector<double> latenciesMicros;
};

} // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (presses <= 0) {
        std::fputs("input_latency: the number of presses must be positive\n", stderr);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "input_latency: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Latency pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        std::fprintf(stderr, "input_latency: no virtual joystick: %s\n", SDL_GetError());
        return 1;
    }

    wisp::DeviceList joysticks;
    bool joyEnabled = true;
    wisp::EventProcessor processor(joysticks, joyEnabled);
    LatencyTarget target;
    // Take the pad up as the program does at start-up.
    processor.processEvents(target);
    if (joysticks.empty()) {
        std::fputs("input_latency: the virtual pad was not taken up\n", stderr);
        return 1;
    }
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(joysticks.front()->getCurrentId());

    // Presses from another thread at random moments while the loop waits.
    std::atomic<bool> done{false};
    std::thread presser([&] {
        std::mt19937 random(2097);
        std::uniform_int_distribution<int> pause(500, 3000);
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            target.pressedAt.store(nowNanos());
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
            while (target.presses.load() <= i) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
            while (target.releases.load() <= i) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        done.store(true);
    });
    while (!done.load()) {
        SDL_WaitEventTimeout(nullptr, 1000 / 60);
        processor.processEvents(target);
    }
    presser.join();
    wisp::bench::reportPresses("press to binding, loop waiting", target.latenciesMicros);

    // Processing alone.
    target.latenciesMicros.clear();
    for (int i = 0; i < presses; ++i) {
        target.pressedAt.store(nowNanos());
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
        processor.processEvents(target);
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
        processor.processEvents(target);
    }
    wisp::bench::reportPresses("press to binding, processing only", target.latenciesMicros);

    SDL_Quit();
    return 0;
}
