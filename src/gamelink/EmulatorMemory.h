#pragma once

#include "platform/ProcessMemory.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace wisp {

// The emulated machine's memory inside the DOSBox process: small reads and writes at
// emulated addresses (offsets from emulated physical address 0), little-endian.
//
// Values pass through three transfer cells. A read that does not take place (memory not
// located, a failed transfer, an address outside the emulated memory) leaves its cell as it
// was, so the read answers the cell's last value; a write always stores its value in the
// cell first. Nothing reaches the process before the memory has been located, and no access
// that would fall outside the 16 MiB of emulated memory ever does.
class EmulatorMemory {
public:
    // Size of the emulated machine's memory (DOSBox's memsize=16).
    static constexpr int64_t memorySize = 0x1000000;

    // The memory has been found: emulated address 0 is at `entryPointer` inside `memory`'s
    // process. `entryPointer` must not be 0.
    void attach(ProcessMemory& memory, uint64_t entryPointer);
    // The process has ended: nothing is read or written until the next attach.
    void detach();

    // Address of emulated address 0 inside DOSBox; 0 while not located.
    uint64_t entryPointer() const { return entryPointer_; }
    bool located() const { return entryPointer_ != 0; }

    // Whether `size` bytes at `address` lie inside the emulated memory.
    static bool inBounds(int64_t address, size_t size);

    uint8_t readMemoryByte(int64_t address);
    uint16_t readMemoryShort(int64_t address);
    uint32_t readMemoryInt(int64_t address);
    void writeMemoryByte(int64_t address, uint8_t value);
    void writeMemoryShort(int64_t address, uint16_t value);
    void writeMemoryInt(int64_t address, uint32_t value);

    // The general transfers behind the operations above. A read that does not take place
    // leaves `output` untouched.
    void readMemoryValue(int64_t offset, std::span<uint8_t> output);
    void writeMemoryValue(int64_t offset, std::span<const uint8_t> input);

    // Exactly `limit` bytes at `address`: the UTF-8 text and a terminating zero, cut at
    // `limit`, then zeros; one byte write at a time.
    void writeMemoryString(int64_t address, std::string_view value, size_t limit);
    // The bytes to consecutive addresses from `address`, one byte write at a time.
    void writeMemory(int64_t address, std::span<const uint8_t> value);

    // A drawn frame's reads. The places read during one frame are fetched together, in one
    // batched transfer, at the start of the next, and its reads of them are answered from
    // that copy (its own writes kept in it); a place new to the frame, or any read when the
    // batch fails, goes to the process as usual. Between frames every read goes to the process.
    void beginFrame();
    void endFrame();

    // The transfer cells, as they stand.
    uint8_t byteCell() const { return byteCell_; }
    uint16_t shortCell() const { return shortCell_; }
    uint32_t intCell() const { return intCell_; }

private:
    bool allowed(int64_t offset, size_t size);
    // Logs a failed transfer in the system's words, once per direction and error in a run.
    void reportFailure(bool writing, int error);
    // Answers a read from the frame's batch; false when the batch does not hold it.
    bool readFromFrame(int64_t offset, std::span<uint8_t> output);
    void keepInFrame(int64_t offset, std::span<const uint8_t> input);

    // A place read in a frame, and where its bytes stand in frameBytes_.
    struct FramePlace {
        int64_t offset = 0;
        size_t size = 0;
        size_t at = 0;
    };

    ProcessMemory* memory_ = nullptr;
    uint64_t entryPointer_ = 0;
    uint8_t byteCell_ = 0;
    uint16_t shortCell_ = 0;
    uint32_t intCell_ = 0;
    // One report per DOSBox run of an access refused for falling outside.
    bool outsideReported_ = false;
    // The failed transfers of this run already logged: (writing, error code).
    std::vector<std::pair<bool, int>> failuresReported_;
    bool inFrame_ = false;
    // The places read so far in this frame, to fetch at the start of the next.
    std::vector<FramePlace> readThisFrame_;
    // The places fetched at the start of this frame, and their bytes.
    std::vector<FramePlace> fetched_;
    std::vector<uint8_t> frameBytes_;
};

} // namespace wisp
