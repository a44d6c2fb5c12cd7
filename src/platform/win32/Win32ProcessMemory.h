#pragma once

#include "platform/ProcessMemory.h"
#include "platform/win32/WinHandle.h"

namespace wisp {

// Another process's memory on Windows: regions from a VirtualQueryEx walk, bytes with
// ReadProcessMemory and WriteProcessMemory. Error codes are GetLastError's (998 for an
// address that is not readable, 5 for one that is not writable, 299 for a partial copy).
class Win32ProcessMemory : public ProcessMemory {
public:
    // Opens the process for querying, reading and writing; isOpen() says whether that worked.
    explicit Win32ProcessMemory(DWORD pid);

    bool isOpen() const { return static_cast<bool>(process_); }
    // The error of the failed open, 0 when it is open.
    DWORD openError() const { return openError_; }

    std::vector<MemoryRegion> regions() override;
    int read(uint64_t address, std::span<uint8_t> out) override;
    int write(uint64_t address, std::span<const uint8_t> in) override;

private:
    UniqueHandle process_;
    DWORD openError_ = 0;
};

// The readable and writable flags of one page protection value (PAGE_*).
bool protectionReadable(DWORD protect);
bool protectionWritable(DWORD protect);

} // namespace wisp
