#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>

namespace wisp {

// The loop's frame clock: frames fall due 60 times a second from the loop's start, counted
// without drift; the count wraps to 0 after the largest int32.
class FramePacer {
public:
    explicit FramePacer(Clock& clock) : clock_(clock) {}

    // The first frame falls due now.
    void start() { startFrameTime_ = clock_.nowMillis(); }
    // Whether the next frame is due (the clock is past its due millisecond).
    bool frameDue() const;
    // A frame was drawn: the next one is counted.
    void frameDrawn();
    // How long an idle pass may block: until the next frame or `nextInputDue` (at most a
    // second, never negative).
    int idleWaitMillis(std::optional<int64_t> nextInputDue) const;

    int32_t frameCount() const { return frameCount_; }
    void setFrameCount(int32_t count) { frameCount_ = count; }

    // The millisecond at which frame number `frameCount` falls due.
    static int64_t frameDueAt(int64_t startFrameTime, int32_t frameCount, double millisPerFrame);

private:
    Clock& clock_;
    int32_t frameCount_ = 0;
    int64_t startFrameTime_ = 0;
    double millisPerFrame_ = 1000.0 / 60.0;
};

} // namespace wisp
