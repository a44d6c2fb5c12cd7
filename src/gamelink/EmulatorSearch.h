#pragma once

#include "platform/ProcessMemory.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wisp {

// Where the emulated machine's own content must stand, measured on Debian's DOSBox 0.74
// (memsize=16): the BIOS ROM's tail (a far jump, the BIOS date text, the machine model
// byte) and, about 1 MiB away, the BIOS data area's conventional memory size in KiB.
namespace emulatedMarks {
constexpr int64_t farJumpAddress = 0xFFFF0;
constexpr uint8_t farJump = 0xEA;
constexpr int64_t biosDateAddress = 0xFFFF5;
constexpr std::string_view biosDate = "01/01/92";
constexpr int64_t modelAddress = 0xFFFFE;
constexpr uint8_t model = 0xFC;
constexpr int64_t memorySizeAddress = 0x413;
constexpr uint16_t memorySizeKiB = 640;
} // namespace emulatedMarks

// Whether the emulated machine's ROM tail (the far jump, the BIOS date, the model byte) still
// stands for emulated address 0 at `entry` in `memory`: false when it cannot be read.
bool machineMarksAt(ProcessMemory& memory, uint64_t entry);
// Why the marks are not at `entry`, for the log: "cannot be read" or what stands there.
std::string missingMarksAt(ProcessMemory& memory, uint64_t entry);

// How far past a page boundary emulated address 0 may sit: every MemoryLayout::entryOffset of
// the emulator profiles (16 for glibc's malloc, 32 and 0x40 for the Windows builds' regions). With these the
// ROM's tail of one candidate page lies in a single page of the process, so each candidate page costs one
// page read.
constexpr std::array<uint64_t, 4> entryOffsetsInPage = {16, 32, 48, 64};

// What the last attempt that did not find the machine saw, so that the player can be told
// why the game is not found.
enum class SearchFinding {
    NONE,              // no attempt yet, or the machine was found
    MEMORY_UNREADABLE, // the process's memory could not be listed or read (`error`)
    NO_BLOCK,          // no private read-write memory large enough for the machine
    MARKS_MISSING,     // blocks large enough, but the machine's marks are nowhere in them
};

struct SearchOutcome {
    SearchFinding finding = SearchFinding::NONE;
    // The system's error code with MEMORY_UNREADABLE; 0 when it gave none.
    int error = 0;
    bool operator==(const SearchOutcome&) const = default;
};

// Searches another process (DOSBox) for the emulated machine's 16 MiB of memory.
//
// Where DOSBox 0.74 keeps it (one malloc of memsize MiB, from the heap's own allocation for
// blocks that big):
// - Linux, Debian's DOSBox: a glibc mmap chunk, the machine 16 bytes past a page boundary,
//   inside a read-write mapping the kernel may have merged with its neighbours;
// - Windows, the official 32-bit release: a private region of exactly 0x1001000 bytes,
//   allocated read-write, the machine 32 bytes in;
// - Wine 8, a 64-bit DOSBox 0.74-3 built with MinGW-w64: a private region of 0x1010000
//   bytes (16 MiB and 64 KiB), read-write from its allocation on, the machine at its base
//   + 0x40, found by the rule for region starts below in the first attempt.
//
// Candidates: a region of the exact size an emulator profile gives its memory (MemoryLayout,
// e.g. 0x1001000 bytes) allocated read-write (allocation protection 4) gives its base plus
// the layout's offset (32 there); the start of every private read-write region of 16 MiB
// or more gives each of entryOffsetsInPage; and every page of a run of private, readable, writable
// mappings gives the page plus each of entryOffsetsInPage where the whole 16 MiB fits in
// the run. A candidate is accepted only when the marks above stand where they must, so a
// stray copy of the BIOS text cannot be taken for the machine. Reads only, in small batches.
//
// Reading another process costs about the same per page whatever the size read, so one
// attempt looks at a bounded number of candidate pages: first the likely ones (the Windows
// region, the top and the bottom of every run, where a fresh allocation lands; when the
// machine is there the attempt ends), then the next slice of all the others, going round
// over later attempts. The attempt that finds the
// machine answers the lowest accepted address among the candidates it looked at.
class EmulatedMemorySearch {
public:
    static constexpr size_t defaultPagesPerAttempt = 512;

    explicit EmulatedMemorySearch(size_t pagesPerAttempt = defaultPagesPerAttempt)
        : pagesPerAttempt_(pagesPerAttempt) {}

    // Ends an attempt's round early once it has taken this long (reading another process
    // costs a round trip per page under Wine, about 50 us, against a few on Linux).
    void setTimeBudget(std::chrono::microseconds budget) { timeBudget_ = budget; }

    // One attempt: the address of emulated address 0, or nothing (not there yet, or not in
    // the part looked at this time).
    std::optional<uint64_t> attempt(ProcessMemory& memory);
    // Another process: start the round from the beginning.
    void reset() {
        cursor_ = 0;
        outcome_ = {};
    }
    // What the last attempt saw.
    const SearchOutcome& outcome() const { return outcome_; }

private:
    std::optional<uint64_t> search(ProcessMemory& memory);

    size_t pagesPerAttempt_;
    std::optional<std::chrono::microseconds> timeBudget_;
    SearchOutcome outcome_;
    // The next page of the round.
    uint64_t cursor_ = 0;
};

// The whole search at once, every candidate page in one go.
std::optional<uint64_t> findEmulatedMemory(ProcessMemory& memory);

} // namespace wisp
