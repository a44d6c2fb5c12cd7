// Time from a pad press to the key it stands for being seen by another X client, through the
// path the program runs while the game runs: the loop waits for events, processes the pad's
// event, and the key injection sends the spare key with XTest. A second thread presses a
// virtual pad's button at random moments while the loop waits; a third, an X client of its
// own, notes when the key's raw press reaches it. Also measured: the program's CPU share
// while a pad axis is held still (the loop keeps waking for the open joystick).
//
// Usage: pad_to_key_latency [presses]   (default 500). Needs an X server: run it under
// xvfb-run. Targets: median under 2 ms, 99th percentile under 5 ms; CPU at most 3 % of a core.

#include "BenchSupport.h"
#include "input/EventProcessor.h"
#include "platform/linux/XKeySyms.h"
#include "session/KeyInjector.h"
#include "session/LiveDosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/linux/X11Container.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// While the game runs, the application forwards every input to the key injection.
class GameRunningTarget : public wisp::EventTarget, public wisp::SessionListener {
public:
    explicit GameRunningTarget(wisp::DosBoxSession& session) : session_(session) {}
    void handleInput(const wisp::InputBinding& input, bool release) override {
        session_.sendKeyEvent(input, release, false, false);
    }
    void quit() override {}
    void dosBoxFinished() override {}
    void dosBoxRunning(wisp::ProcessMemory& /*memory*/) override {}
    void desktopKeyPressed(int32_t /*sdlKey*/) override {}

private:
    wisp::DosBoxSession& session_;
};

} // namespace

int main(int argc, char** argv) {
    int presses = argc > 1 ? std::atoi(argv[1]) : 500;
    if (presses <= 0) {
        std::fputs("pad_to_key_latency: the number of presses must be positive\n", stderr);
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("pad_to_key_latency: DISPLAY is not set; run under xvfb-run\n", stderr);
        return 2;
    }
    char folder[] = "/tmp/wisp-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    std::filesystem::path dir = folder;

    wisp::X11Container window;
    if (!window.init()) {
        std::fputs("pad_to_key_latency: no window\n", stderr);
        return 1;
    }
    wisp::LiveDosBoxSession session;
    session.openSystemKeys();
    window.setWakeSource(session.wakeSource());
    window.setJoystickEnabled(true);
    SDL_Joystick* pad = wisp::bench::openLatencyStick();
    if (pad == nullptr) {
        std::fprintf(stderr, "pad_to_key_latency: no virtual joystick: %s\n", SDL_GetError());
        return 1;
    }
    GameRunningTarget target(session);
    window.processEvents(target); // the pad is taken up

    // Player 1's punch on the pad's button 0: its spare key is the first free one.
    wisp::WispConf conf(dir / "wispcfg.json");
    conf.p1Config().setPunch(wisp::EventProcessor::controllerBinding(
        wisp::ControllerEvent{wisp::ControlType::BUTTON, 0, 0, false}, SDL_JoystickInstanceID(pad)));
    session.createJoyToKeyMappings(conf);
    int32_t spare = session.keyInjector()->inputToKeyMapping().front().second;
    // Keys go out only while a DOSBox runs: a sleeping process stands in for it.
    session.start("/bin/sleep", "sleep 3600");

    // The observer: another X client, seeing the key's raw press and release.
    Display* observer = XOpenDisplay(nullptr);
    int xiOpcode = 0, xiEvent = 0, xiError = 0;
    XQueryExtension(observer, "XInputExtension", &xiOpcode, &xiEvent, &xiError);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(observer, DefaultRootWindow(observer), &mask, 1);
    XSync(observer, False);
    int keycode = XKeysymToKeycode(observer, wisp::keySymForSdlKey(spare).value_or(0));

    std::atomic<int64_t> pressedAt{0};
    std::atomic<int> seenPresses{0}, seenReleases{0};
    std::atomic<bool> stop{false};
    std::vector<double> latencies;
    std::thread watcher([&] {
        while (!stop.load()) {
            pollfd fd{ConnectionNumber(observer), POLLIN, 0};
            ::poll(&fd, 1, 50);
            while (XPending(observer) > 0) {
                XEvent event;
                XNextEvent(observer, &event);
                if (event.type == GenericEvent && event.xcookie.extension == xiOpcode &&
                    XGetEventData(observer, &event.xcookie)) {
                    auto* raw = static_cast<XIRawEvent*>(event.xcookie.data);
                    if (raw->detail == keycode) {
                        if (event.xcookie.evtype == XI_RawKeyPress) {
                            latencies.push_back(static_cast<double>(nowNanos() - pressedAt.load()) / 1000.0);
                            seenPresses.fetch_add(1);
                        } else {
                            seenReleases.fetch_add(1);
                        }
                    }
                    XFreeEventData(observer, &event.xcookie);
                }
            }
        }
    });

    std::atomic<bool> done{false};
    std::thread presser([&] {
        std::mt19937 random(2097);
        std::uniform_int_distribution<int> pause(3000, 12000);
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            pressedAt.store(nowNanos());
            SDL_JoystickSetVirtualButton(pad, 0, 1);
            while (seenPresses.load() <= i) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            SDL_JoystickSetVirtualButton(pad, 0, 0);
            while (seenReleases.load() <= i) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        done.store(true);
    });
    while (!done.load()) {
        window.waitForEvents(1000 / 60);
        window.processEvents(target);
        session.poll(target);
    }
    presser.join();
    wisp::bench::reportPresses("pad press to key seen by an X client", latencies);

    // CPU while the stick is held still to one side: the loop waits as the program's does.
    SDL_JoystickSetVirtualAxis(pad, 0, SDL_JOYSTICK_AXIS_MIN);
    auto start = Clock::now();
    double cpuStart = cpuSeconds();
    while (Clock::now() - start < std::chrono::seconds(5)) {
        window.waitForEvents(1000 / 60);
        window.processEvents(target);
        session.poll(target);
    }
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("CPU while a pad axis is held still: %.2f %% of one core\n",
                100.0 * (cpuSeconds() - cpuStart) / wall);

    // For comparison: SDL's own wait, which cannot wake for the desktop key watch.
    start = Clock::now();
    cpuStart = cpuSeconds();
    while (Clock::now() - start < std::chrono::seconds(5)) {
        SDL_WaitEventTimeout(nullptr, 1000 / 60);
        window.processEvents(target);
        session.poll(target);
    }
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("CPU with SDL's own wait instead, for comparison: %.2f %% of one core\n",
                100.0 * (cpuSeconds() - cpuStart) / wall);

    stop.store(true);
    watcher.join();
    XCloseDisplay(observer);
    SDL_JoystickClose(pad);
    ::kill(session.pid(), SIGKILL);
    ::waitpid(session.pid(), nullptr, 0);
    session.close();
    window.destroy();
    std::filesystem::remove_all(dir);
    return 0;
}
