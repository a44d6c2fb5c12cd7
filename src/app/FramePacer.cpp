/*
 * Derives a frame's due time from the start time and the frame count, so rounding does not add up
 * and a late frame leaves later due times unchanged.
 */
#include "app/FramePacer.h"

#include <algorithm>
#include <limits>

namespace wisp {

int64_t FramePacer::frameDueAt(int64_t startFrameTime, int32_t frameCount, double millisPerFrame) {
    // The fraction is cut off: from a start of 1000 at 60 frames a second, frame 1 falls due at
    // 1016, frame 2 at 1033.
    return startFrameTime + static_cast<int64_t>(static_cast<double>(frameCount) * millisPerFrame);
}

bool FramePacer::frameDue() const {
    return clock_.nowMillis() > frameDueAt(startFrameTime_, frameCount_, millisPerFrame_);
}

void FramePacer::frameDrawn() {
    frameCount_ = frameCount_ == std::numeric_limits<int32_t>::max() ? 0 : frameCount_ + 1;
}

int FramePacer::idleWaitMillis(std::optional<int64_t> nextInputDue) const {
    int64_t now = clock_.nowMillis();
    // A frame is due once the clock is later than its due millisecond.
    int64_t wakeAt = frameDueAt(startFrameTime_, frameCount_, millisPerFrame_) + 1;
    if (nextInputDue) {
        wakeAt = std::min(wakeAt, *nextInputDue);
    }
    return static_cast<int>(std::clamp<int64_t>(wakeAt - now, 0, 1000));
}

} // namespace wisp
