#pragma once

#include <chrono>
#include <cstdint>

namespace wisp {

// Monotonic millisecond clock; tests step a clock of their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMillis() = 0;
};

class SteadyClock : public Clock {
public:
    int64_t nowMillis() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace wisp
