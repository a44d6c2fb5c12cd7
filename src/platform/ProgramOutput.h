#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// What a program printed when it was run to ask it something (its version, for example).
struct ProgramOutput {
    // Standard output, cut at the bound. Standard error is left out: DOSBox Staging logs there,
    // ahead of its answer.
    std::string text;
    // The exit status when the program ended by itself within the time limit; empty when it
    // had to be ended (too slow, or it printed more than the bound).
    std::optional<int> exitStatus;
    // It printed more than the bound.
    bool truncated = false;
};

// Runs `executable` (a path, not searched for) with `arguments` after the program name, never
// through a shell, with empty standard input and without a window of its own, and collects
// what it prints. A program still running after `timeLimit`, or printing more than
// `maxBytes`, is ended at once; nothing of it outlives the call. Throws std::runtime_error
// when the program cannot be started.
ProgramOutput runForOutput(const std::string& executable, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeLimit, size_t maxBytes);

} // namespace wisp
