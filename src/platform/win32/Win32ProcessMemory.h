#pragma once

#include "platform/ProcessMemory.h"
#include "platform/win32/WinHandle.h"

#include <chrono>
#include <optional>

namespace wisp {

// Another process's memory on Windows: regions from a VirtualQueryEx walk, bytes with
// ReadProcessMemory and WriteProcessMemory. Error codes are GetLastError's (998 for an
// address that is not readable, 5 for one that is not writable, 299 for a partial copy).
// The first failure to list the regions and the first failed read are logged, once each.
class Win32ProcessMemory : public ProcessMemory {
public:
    // Works through a copy of `process`, a handle with the rights to query, read and write
    // (the one CreateProcessW gave has them all); isOpen() says whether it could be copied.
    explicit Win32ProcessMemory(HANDLE process);

    bool isOpen() const { return static_cast<bool>(process_); }
    // The error of the failed copy, 0 when it is open.
    DWORD openError() const { return openError_; }

    // Without a budget, the whole walk at once. With one, each call walks on for about that
    // long from where the last stopped and answers the last whole walk (before the first
    // has ended, the part walked so far): listing another process costs one round trip to
    // it per region, about 0.3 ms each under Wine, and a starting DOSBox has hundreds.
    std::vector<MemoryRegion> regions() override;
    void setListingBudget(std::chrono::microseconds budget) { listingBudget_ = budget; }
    int lastError() const override { return static_cast<int>(lastError_); }
    int read(uint64_t address, std::span<uint8_t> out) override;
    // Pieces lying close together are read as one span: each ReadProcessMemory is a round
    // trip to the other process under Wine (about 50 us), and a frame reads a few dozen
    // places in a handful of clusters. A span that cannot be read whole is read piece by
    // piece.
    int readMany(std::span<const ReadPiece> pieces) override;
    int write(uint64_t address, std::span<const uint8_t> in) override;
    // VirtualQueryEx's answer for `address`: the region's base, size, state, protection and
    // type, and the allocation it belongs to.
    std::string describeRegion(uint64_t address) override;

private:
    UniqueHandle process_;
    DWORD openError_ = 0;
    DWORD lastError_ = 0;
    bool listingLogged_ = false;
    std::optional<std::chrono::microseconds> listingBudget_;
    // The walk in progress (from walkAt_ on) and the last whole one.
    std::vector<MemoryRegion> walking_;
    uint64_t walkAt_ = 0;
    std::optional<std::vector<MemoryRegion>> walked_;
    bool readLogged_ = false;
    std::vector<uint8_t> span_;
};

// The readable and writable flags of one page protection value (PAGE_*).
bool protectionReadable(DWORD protect);
bool protectionWritable(DWORD protect);

} // namespace wisp
