#pragma once

#include "platform/Clock.h"

namespace wisp::test {

// A clock that only moves when the test says so.
class ManualClock : public Clock {
public:
    explicit ManualClock(int64_t start = 1000) : now_(start) {}
    int64_t nowMillis() override { return now_; }
    void set(int64_t now) { now_ = now; }
    void advance(int64_t millis) { now_ += millis; }

private:
    int64_t now_;
};

} // namespace wisp::test
