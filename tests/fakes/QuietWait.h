#pragma once

#include "ui/WispWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace wisp::test {

// A wait with nothing to report lasts its whole time. One cut short by a fraction of a
// millisecond makes the loop wake before its frame is due and spin until it is.
// `pass` stands for the loop's pass before each wait: it takes everything queued.
inline void expectQuietWaitsLastTheirTime(
    WispWindow& window, const std::function<void()>& pass = [] { SDL_PumpEvents(); }) {
    window.waitForEvents(50); // whatever the new window had queued
    for (int round = 0; round < 30; ++round) {
        pass();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        auto timeout = std::chrono::milliseconds(1 + round % 3);
        auto start = std::chrono::steady_clock::now();
        window.waitForEvents(static_cast<int>(timeout.count()));
        auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, timeout) << "round " << round;
    }
}

} // namespace wisp::test
