#pragma once

#include "platform/ProcessMemory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wisp {

// Where the emulated machine's own content must stand, measured on Debian's DOSBox 0.74
// (memsize=16): the BIOS ROM's tail (a far jump, the BIOS date text, the machine model
// byte) and, about 1 MiB away, the BIOS data area's conventional memory size in KiB.
namespace emulatedMarks {
constexpr int64_t kFarJumpAddress = 0xFFFF0;
constexpr uint8_t kFarJump = 0xEA;
constexpr int64_t kBiosDateAddress = 0xFFFF5;
constexpr std::string_view kBiosDate = "01/01/92";
constexpr int64_t kModelAddress = 0xFFFFE;
constexpr uint8_t kModel = 0xFC;
constexpr int64_t kMemorySizeAddress = 0x413;
constexpr uint16_t kMemorySizeKiB = 640;
} // namespace emulatedMarks

// How far past a page boundary emulated address 0 may sit, in steps of 16 bytes: 16 for
// glibc's malloc (Debian's DOSBox), 32 for the Windows builds' region.
constexpr std::array<uint64_t, 4> kEntryOffsetsInPage = {0, 16, 32, 48};

// Searches another process (DOSBox) for the emulated machine's 16 MiB of memory and answers
// the address of emulated address 0, or nothing when it is not (yet) there.
//
// Candidates: a region of exactly 0x1001000 bytes allocated read-write (allocation
// protection 4) gives its base + 32; and every page of a readable, writable run of mappings
// gives the page plus each of kEntryOffsetsInPage where the whole 16 MiB fits in the run. A
// candidate is accepted only when the marks above stand where they must, so a stray copy of
// the BIOS text cannot be taken for the machine. The first accepted candidate in address
// order wins. Reads only: a few small batched reads per attempt, nothing written.
std::optional<uint64_t> findEmulatedMemory(ProcessMemory& memory);

} // namespace wisp
