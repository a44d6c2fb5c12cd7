#pragma once

#include "platform/ProcessMemory.h"

#include <sys/types.h>

namespace wisp {

// Another process's memory on Linux: mappings from /proc/PID/maps, bytes with
// process_vm_readv and process_vm_writev (batched up to the system's vector limit).
// Needs the same rights as a debugger: the process must be our child (or ptrace_scope 0).
class LinuxProcessMemory : public ProcessMemory {
public:
    explicit LinuxProcessMemory(pid_t pid) : pid_(pid) {}

    std::vector<MemoryRegion> regions() override;
    int read(uint64_t address, std::span<uint8_t> out) override;
    int write(uint64_t address, std::span<const uint8_t> in) override;
    int readMany(std::span<const ReadPiece> pieces) override;
    int lastError() const override { return lastError_; }

    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
    int lastError_ = 0;
};

// One line of /proc/PID/maps ("start-end perms offset dev inode path"); false when the line
// is not of that form.
bool parseMapsLine(const char* line, MemoryRegion& region);

} // namespace wisp
