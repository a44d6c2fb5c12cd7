/*
 * Simulates the memory of another process, so code written against ProcessMemory can be run and
 * checked without a real one. Regions decide which addresses may be accessed and with what rights,
 * while the contents sit apart in a sparse page map. The overridden calls check the regions first
 * and then go to the pages; the poke and peek helpers skip that check, so a test can set up or
 * inspect contents whatever the rights. Call counters, a log of writes and two settable error
 * codes let a test observe the code under test and make its accesses fail.
 */
#pragma once

#include "gamelink/EmulatorSearch.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace wisp::test {

// Another process's address space, in memory: mapped regions at chosen addresses whose
// pages come into being when first touched (zeros until written). Every write is noted.
class FakeProcessMemory : public ProcessMemory {
public:
    static constexpr uint64_t pageSize = 0x1000;

    struct Write {
        uint64_t address;
        std::vector<uint8_t> bytes;
        bool operator==(const Write&) const = default;
    };

    void addRegion(uint64_t base, uint64_t size, bool readable = true, bool writable = true,
                   int32_t allocationProtect = -1, bool shared = false) {
        // The stored order puts shared before allocationProtect, the reverse of the parameters.
        regions_.push_back({base, size, readable, writable, shared, allocationProtect});
        // Ascending order by base is what lets mapped() follow a range from one region into the
        // next in a single pass.
        std::sort(regions_.begin(), regions_.end(),
                  [](const MemoryRegion& a, const MemoryRegion& b) { return a.base < b.base; });
    }

    // Sets bytes without noting a write (the other process's own doing).
    void poke(uint64_t address, std::span<const uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The page is looked up for each byte, so the range may cross page boundaries.
            page(address + i)[(address + i) % pageSize] = bytes[i];
        }
    }
    void pokeText(uint64_t address, std::string_view text) {
        poke(address, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    void poke32(uint64_t address, uint32_t value) {
        std::array<uint8_t, 4> b{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                 uint8_t(value >> 24)};
        poke(address, b);
    }
    void poke16(uint64_t address, uint16_t value) {
        std::array<uint8_t, 2> b{uint8_t(value), uint8_t(value >> 8)};
        poke(address, b);
    }
    std::vector<uint8_t> peek(uint64_t address, size_t size) {
        std::vector<uint8_t> out(size);
        for (size_t i = 0; i < size; ++i) {
            out[i] = byteAt(address + i);
        }
        return out;
    }
    uint32_t peek32(uint64_t address) {
        auto b = peek(address, 4);
        // The cast keeps a top byte of 0x80 or more out of int's sign bit.
        return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
    }
    uint16_t peek16(uint64_t address) {
        auto b = peek(address, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }

    // The emulated machine's marks as the real DOSBox 0.74 shows them, for emulated
    // address 0 at `entry`: the BIOS ROM's last 16 bytes and the memory size word.
    void placeMachine(uint64_t entry) {
        static constexpr std::array<uint8_t, 16> romTail = {0xEA, 0xC0, 0x12, 0x00, 0xF0, '0',  '1',  '/',
                                                            '0',  '1',  '/',  '9',  '2',  0x00, 0xFC, 0x55};
        // 0xFFFF0 + 16 is 0x100000, so the bytes end exactly at the first emulated megabyte.
        poke(entry + 0xFFFF0, romTail);
        // 640 is 0x280, stored low byte first: 0x80 at 0x413 and 0x02 at 0x414.
        poke16(entry + 0x413, 640);
    }

    std::vector<MemoryRegion> regions() override {
        ++regionCalls;
        return regions_;
    }
    int read(uint64_t address, std::span<uint8_t> out) override {
        // Counted before any check, so failed reads count too.
        ++readCalls;
        if (failReads != 0) {
            return failReads;
        }
        if (!readable(address, out.size())) {
            return EFAULT;
        }
        copyOut(address, out.data(), out.size());
        return 0;
    }
    int write(uint64_t address, std::span<const uint8_t> in) override {
        if (failWrites != 0) {
            return failWrites;
        }
        if (!mapped(address, in.size(), true)) {
            return EFAULT;
        }
        // Reached only once the whole range is known to be writable, so a refused write leaves
        // neither a log entry nor changed bytes.
        writes.push_back({address, {in.begin(), in.end()}});
        poke(address, in);
        return 0;
    }
    int readMany(std::span<const ReadPiece> pieces) override {
        ++readManyCalls;
        // Adds the full number of pieces requested, even if the call then fails.
        piecesRead += pieces.size();
        if (failReads != 0) {
            return failReads;
        }
        for (const ReadPiece& p : pieces) {
            if (!readable(p.address, p.size)) {
                // Pieces before the refused one have already been copied out by now.
                return EFAULT;
            }
            copyOut(p.address, p.out, p.size);
        }
        return 0;
    }

    std::vector<Write> writes;
    // A nonzero value here or in failReads is returned as the error by each matching call until
    // the test sets it back to 0.
    int failWrites = 0;
    int failReads = 0;
    int regionCalls = 0;
    int readCalls = 0;
    int readManyCalls = 0;
    size_t piecesRead = 0;

private:
    bool readable(uint64_t address, size_t size) const { return mapped(address, size, false); }
    // Whether every byte lies in a mapping with the right, across neighbouring mappings.
    bool mapped(uint64_t address, size_t size, bool write) const {
        // With regions 0x1000-0x1FFF and 0x2000-0x2FFF, 0x20 bytes at 0x1FF0 end at 0x2010: the
        // first region moves address to 0x2000, the second to 0x3000, which is past the end, so
        // the range is mapped. With a gap at 0x2000, address stays there and the result is false.
        uint64_t end = address + size;
        for (const MemoryRegion& r : regions_) {
            if (address >= end) {
                break;
            }
            if (address >= r.base && address < r.base + r.size) {
                if (!(write ? r.writable : r.readable)) {
                    return false;
                }
                address = r.base + r.size;
            }
        }
        return address >= end;
    }
    // A page at a time: one look-up each.
    void copyOut(uint64_t address, uint8_t* out, size_t size) const {
        while (size > 0) {
            size_t inPage = static_cast<size_t>(address % pageSize);
            // For 0x20 bytes at 0x1FF0, inPage is 0xFF0 and the first chunk 0x10; the other 0x10
            // bytes come from the start of the next page.
            size_t chunk = std::min(size, static_cast<size_t>(pageSize) - inPage);
            auto it = pages_.find(address / pageSize);
            if (it == pages_.end()) {
                std::fill_n(out, chunk, uint8_t{0});
            } else {
                std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(inPage), chunk, out);
            }
            address += chunk;
            out += chunk;
            size -= chunk;
        }
    }
    // Pages never written read as zeros.
    uint8_t byteAt(uint64_t address) const {
        auto it = pages_.find(address / pageSize);
        return it == pages_.end() ? 0 : it->second[address % pageSize];
    }
    // Creates the page if it is absent, unlike the const readers, which use find and so never grow
    // the map.
    std::array<uint8_t, pageSize>& page(uint64_t address) {
        auto [it, inserted] = pages_.try_emplace(address / pageSize);
        if (inserted) {
            it->second.fill(0);
        }
        return it->second;
    }

    std::vector<MemoryRegion> regions_;
    std::map<uint64_t, std::array<uint8_t, pageSize>> pages_;
};

} // namespace wisp::test
