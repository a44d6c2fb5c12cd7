// Windows: time from a pad press to the key it stands for arriving at another window, through
// the path the program runs while the game runs: the loop waits for events, processes the
// pad's event, and the key injection sends the spare key with SendInput. A second thread
// presses an SDL virtual pad's button at random moments while the loop waits; a window of a
// third thread, the foreground window (as DOSBox's is), notes when WM_KEYDOWN of that key
// reaches it. Also printed: the loop's CPU share while a pad axis is held still.
//
// Usage: pad_to_key_latency_win32 [presses [seconds held still]] (default 300 and 5). Under Wine on Xvfb:
//   xvfb-run -a scripts/wine-run.sh build/windows/bench/pad_to_key_latency_win32.exe
// Targets: median under 2 ms, 99th percentile under 5 ms; CPU at most 3 % of a core.

#include "../BenchSupport.h"
#include "dosbox/KeyTables.h"
#include "input/EventProcessor.h"
#include "platform/win32/WinText.h"
#include "session/KeyInjector.h"
#include "session/LiveDosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/win32/Win32Container.h"

#include "WinBenchSupport.h"
#include <SDL2/SDL.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

int64_t nowMicros() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000000 / frequency;
}

// The receiving window, on a thread of its own: notes the arrival of each press and release
// of `vk`.
struct Observer {
    std::atomic<UINT> vk{0};
    std::atomic<int64_t> pressedAt{0};
    std::atomic<int> presses{0}, releases{0};
    std::atomic<HWND> window{nullptr};
    std::vector<double> latencies;
    // Set at each arrival, so that the presser waits without polling: a thread polling every
    // 100 us keeps Wine's server busy and delays the very keys it waits for.
    HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};
Observer* observer = nullptr;

// While the game runs, the application forwards every input to the key injection.
class GameRunningTarget : public wisp::EventTarget, public wisp::SessionListener {
public:
    explicit GameRunningTarget(wisp::DosBoxSession& session) : session_(session) {}
    void handleInput(const wisp::InputBinding& input, bool release) override {
        (release ? releases : presses).fetch_add(1);
        if (!release) {
            handedOn.push_back(static_cast<double>(nowMicros() - observer->pressedAt.load()));
        }
        session_.sendKeyEvent(input, release, false, false);
    }
    // The pad's presses and releases the loop handed on.
    std::atomic<int> presses{0}, releases{0};
    // From each press of the pad to the loop handing it on.
    std::vector<double> handedOn;
    void quit() override {}
    void dosBoxFinished() override {}
    void dosBoxRunning(wisp::ProcessMemory& /*memory*/) override {}
    void desktopKeyPressed(int32_t /*sdlKey*/) override {}

private:
    wisp::DosBoxSession& session_;
};

LRESULT CALLBACK observerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && wParam == observer->vk.load() &&
        (lParam & (1 << 30)) == 0) {
        observer->latencies.push_back(static_cast<double>(nowMicros() - observer->pressedAt.load()));
        observer->presses.fetch_add(1);
        SetEvent(observer->arrived);
        return 0;
    }
    if ((message == WM_KEYUP || message == WM_SYSKEYUP) && wParam == observer->vk.load()) {
        observer->releases.fetch_add(1);
        SetEvent(observer->arrived);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Waits up to `millis` for `done`, checked at each arrival; false when it did not come.
template <typename Predicate> bool waitFor(Predicate done, int millis) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        WaitForSingleObject(observer->arrived, static_cast<DWORD>(left.count()));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--stand-in") {
        // Started by the benchmark itself as its DOSBox: waits to be ended.
        Sleep(INFINITE);
        return 0;
    }
    const int presses = argc > 1 ? std::atoi(argv[1]) : 300;
    const int stillSeconds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (presses <= 0) {
        std::fputs("pad_to_key_latency_win32: the number of presses must be positive\n", stderr);
        return 2;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("wisp-bench-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    // The folder goes on every way out.
    struct RemoveOnExit {
        std::filesystem::path dir;
        ~RemoveOnExit() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } removeOnExit{dir};

    wisp::Win32Container window;
    if (!window.init()) {
        std::fputs("pad_to_key_latency_win32: no window\n", stderr);
        return 1;
    }
    wisp::LiveDosBoxSession session;
    session.openSystemKeys();
    window.setWakeSource(session.wakeSource());
    window.setJoystickEnabled(true);
    SDL_Joystick* pad = wisp::bench::openLatencyStick();
    if (pad == nullptr) {
        std::fprintf(stderr, "pad_to_key_latency_win32: no virtual joystick: %s\n", SDL_GetError());
        return 1;
    }
    GameRunningTarget target(session);
    window.processEvents(target); // the pad is taken up

    // Player 1's punch on the pad's button 0: its spare key is the first free one.
    wisp::WispConf conf(dir / "wispcfg.json");
    conf.p1Config().setPunch(wisp::EventProcessor::controllerBinding(
        wisp::ControllerEvent{wisp::ControlType::BUTTON, 0, 0, false}, SDL_JoystickInstanceID(pad)));
    session.createJoyToKeyMappings(conf);
    const int32_t spare = session.keyInjector()->inputToKeyMapping().front().second;
    // Keys go out only while a DOSBox runs: this program, started again to wait, stands in.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::string selfPath = wisp::toUtf8(self);
    session.start(selfPath, "\"" + selfPath + "\" --stand-in");
    struct EndStandIn {
        int pid;
        ~EndStandIn() {
            if (HANDLE process =
                    OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid))) {
                TerminateProcess(process, 0);
                WaitForSingleObject(process, 5000);
                CloseHandle(process);
            }
        }
    } endStandIn{session.pid()};
    const uint16_t vk = wisp::virtKeyForSdlKey(spare).value_or(0);
    if (vk == 0) {
        std::fprintf(stderr, "pad_to_key_latency_win32: spare key %d has no virtual key\n", spare);
        return 1;
    }

    Observer seen;
    observer = &seen;
    seen.vk.store(vk);
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = observerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WispLatencyObserver";
        RegisterClassW(&windowClass);
        HWND hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"Latency observer", WS_OVERLAPPEDWINDOW, 0,
                                    0, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
        seen.window.store(hwnd);
        while (!stop.load()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        DestroyWindow(hwnd);
    });
    // The observing window takes the foreground, as DOSBox's window has it while the game
    // runs; this thread keeps taking its own messages meanwhile.
    bool foreground = false;
    for (int i = 0; i < 500 && !foreground; ++i) {
        if (HWND hwnd = seen.window.load()) {
            SetForegroundWindow(hwnd);
            foreground = GetForegroundWindow() == hwnd;
        }
        window.processEvents(target);
        session.poll(target);
        Sleep(10);
    }
    if (!foreground) {
        std::fputs("pad_to_key_latency_win32: the observing window did not come to the foreground\n", stderr);
        stop.store(true);
        receiver.join();
        return 1;
    }

    std::atomic<bool> done{false};
    std::atomic<bool> lost{false};
    std::thread presser([&] {
        std::mt19937 random(2097);
        std::uniform_int_distribution<int> pause(3000, 12000);
        for (int i = 0; i < presses && !lost.load(); ++i) {
            // A real pad's press falls at any moment of the loop's waits. Wine ends sleeps on
            // the same timer ticks as the loop's waits, so a press made straight after a sleep
            // would always fall just after the loop looked: the last 2 ms are spent spinning.
            const int64_t due = nowMicros() + pause(random);
            std::this_thread::sleep_for(std::chrono::microseconds(due - nowMicros() - 2000));
            while (nowMicros() < due) {
            }
            seen.pressedAt.store(nowMicros());
            SDL_JoystickSetVirtualButton(pad, 0, 1);
            if (!waitFor([&] { return seen.presses.load() > i; }, 2000)) {
                lost.store(true);
            }
            SDL_JoystickSetVirtualButton(pad, 0, 0);
            if (!waitFor([&] { return seen.releases.load() > i; }, 2000)) {
                lost.store(true);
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
    if (lost.load()) {
        std::fprintf(
            stderr,
            "pad_to_key_latency_win32: a key did not arrive within 2 s (%d presses, %d releases seen)\n",
            seen.presses.load(), seen.releases.load());
        std::fprintf(stderr,
                     "foreground is the observer: %d, spare key %d, virtual key %u; the loop handed on %d "
                     "presses and %d releases\n",
                     GetForegroundWindow() == seen.window.load() ? 1 : 0, spare, vk, target.presses.load(),
                     target.releases.load());
    }
    wisp::bench::reportPresses("pad press to the loop handing it on", target.handedOn);
    wisp::bench::reportPresses("pad press to key seen by another window (SendInput)", seen.latencies);

    // CPU while the stick is held still to one side: the loop waits as the program's does.
    SDL_JoystickSetVirtualAxis(pad, 0, SDL_JOYSTICK_AXIS_MIN);
    auto start = std::chrono::steady_clock::now();
    double cpuStart = wisp::bench::processCpuSeconds();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(stillSeconds)) {
        window.waitForEvents(1000 / 60);
        window.processEvents(target);
        session.poll(target);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("CPU while a pad axis is held still: %.2f %% of one core\n",
                (wisp::bench::processCpuSeconds() - cpuStart) / wall * 100.0);

    stop.store(true);
    receiver.join();
    SDL_JoystickClose(pad);
    session.close();
    window.destroy();
    return lost.load() ? 1 : 0;
}
