#pragma once

#include "fakes/FakeProcessMemory.h"
#include "gamelink/EmulatorMemory.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace wisp::test {

// Where the fake DOSBox holds emulated address 0: 16 bytes past a page boundary of a mapping
// a little larger than the emulated memory, as glibc's malloc leaves it.
constexpr uint64_t kHostBase = 0x7f0000000000;
constexpr uint64_t kEntry = kHostBase + 16;

// A fake DOSBox with its machine in place, and an emulated memory attached to it.
struct LocatedMemory {
    LocatedMemory() {
        process.addRegion(kHostBase, 0x1001000);
        process.placeMachine(kEntry);
        memory.attach(process, kEntry);
    }
    // The writes, as (emulated address, bytes).
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> emulatedWrites() const {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> out;
        for (const auto& w : process.writes) {
            out.emplace_back(static_cast<int64_t>(w.address - kEntry), w.bytes);
        }
        return out;
    }

    FakeProcessMemory process;
    EmulatorMemory memory;
};

// Runs `action` and answers what it printed on standard output.
template <typename F> std::string printedBy(F&& action) {
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

} // namespace wisp::test
