#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace wisp {

// One mapping of another process's address space.
struct MemoryRegion {
    uint64_t base = 0;
    uint64_t size = 0;
    bool readable = false;
    bool writable = false;
    // Shared with other processes or a device (a file, a graphics buffer), not private memory.
    bool shared = false;
    // Windows' allocation protection of the region (4 = read-write); -1 where the system has
    // no such notion (Linux).
    int32_t allocationProtect = -1;
};

// One piece of a batched read: `size` bytes at `address` into `out`.
struct ReadPiece {
    uint64_t address = 0;
    uint8_t* out = nullptr;
    size_t size = 0;
};

// The primitive operations on another process's memory that a platform provides. Addresses
// are the other process's own. Error codes are the system's (errno, GetLastError), 0 meaning
// success.
class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;

    // The process's mappings in address order; empty when they cannot be listed.
    virtual std::vector<MemoryRegion> regions() = 0;
    // The system's error of the last listing that failed; 0 when none did or it is unknown.
    virtual int lastError() const { return 0; }
    // Copies out.size() bytes at `address` into `out`. 0 when every byte was read.
    virtual int read(uint64_t address, std::span<uint8_t> out) = 0;
    // Copies `in` to `address`. 0 when every byte was written.
    virtual int write(uint64_t address, std::span<const uint8_t> in) = 0;
    // Many small reads at once (as few system calls as the platform allows). 0 when every
    // piece was read completely; otherwise the pieces' contents are unspecified.
    virtual int readMany(std::span<const ReadPiece> pieces) {
        for (const ReadPiece& p : pieces) {
            if (int error = read(p.address, {p.out, p.size}); error != 0) {
                return error;
            }
        }
        return 0;
    }
    // What the system says of the mapping that holds `address`, as one line for the log: where
    // it starts, its size and access, and (on Windows) its state, kind and allocation. Empty
    // when the address lies in no mapping or nothing can be said.
    virtual std::string describeRegion(uint64_t address);
};

} // namespace wisp
