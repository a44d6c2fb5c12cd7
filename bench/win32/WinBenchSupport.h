#pragma once

// What the Windows benchmarks share.

#include <windows.h>

#include <cstdint>

namespace wisp::bench {

// This process's CPU time (user and kernel, all threads) in seconds.
inline double processCpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

} // namespace wisp::bench
