#pragma once

// Pieces the benchmarks share: CPU time from /proc, the virtual pad the latency benchmarks
// press, and how they report what they measured.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace wisp::bench {

// User plus system time of a process or thread from its stat file, in clock ticks; -1 when
// the file cannot be read.
inline long cpuTicks(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// An opened virtual arcade stick with two axes, four buttons and a hat; null (SDL_GetError
// says why) when SDL cannot make one.
inline SDL_Joystick* openLatencyStick() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.nhats = 1;
    desc.name = "Latency stick";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_JoystickOpen(index) : nullptr;
}

// Prints "<what> over N presses: median …, p99 …, max … ms" for latencies in microseconds.
inline void reportPresses(const char* what, std::vector<double> micros) {
    if (micros.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    std::printf("%s over %zu presses: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, micros.size(),
                at(0.5) / 1000.0, at(0.99) / 1000.0, micros.back() / 1000.0);
}

// Prints "<what>: N attempts, median …, p99 …, max … ms" for times in milliseconds.
inline void reportAttempts(const char* what, std::vector<double> millis) {
    if (millis.empty()) {
        std::printf("%s: no attempts\n", what);
        return;
    }
    std::sort(millis.begin(), millis.end());
    auto at = [&](double q) {
        return millis[std::min(millis.size() - 1,
                               static_cast<size_t>(q * static_cast<double>(millis.size())))];
    };
    std::printf("%s: %zu attempts, median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, millis.size(), at(0.5),
                at(0.99), millis.back());
}

} // namespace wisp::bench
