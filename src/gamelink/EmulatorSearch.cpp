#include "gamelink/EmulatorSearch.h"

#include "gamelink/EmulatorMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wisp {

namespace {

constexpr uint64_t kPage = 0x1000;
constexpr uint64_t kWindowsRegionSize = 0x1001000;
constexpr int32_t kReadWriteAllocation = 4;
constexpr uint64_t kWindowsEntryOffset = 32;
constexpr uint64_t kEmulatedSize = static_cast<uint64_t>(EmulatorMemory::kSize);

// One piece per page covers the ROM's tail for every in-page offset of emulated address 0.
constexpr uint64_t kTailStart = static_cast<uint64_t>(emulatedMarks::kFarJumpAddress);
constexpr uint64_t kTailSize = 16;
constexpr uint64_t kPieceSize = kTailSize + kEntryOffsetsInPage.back();

// A stretch of the other process's address space that can be read and written throughout.
struct Run {
    uint64_t base = 0;
    uint64_t end = 0;
};

// Readable, writable mappings, with those that touch merged into one run: the kernel may
// list one allocation as several neighbouring mappings.
std::vector<Run> readWriteRuns(const std::vector<MemoryRegion>& regions) {
    std::vector<Run> runs;
    for (const MemoryRegion& r : regions) {
        if (!r.readable || !r.writable || r.size == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().end == r.base) {
            runs.back().end = r.base + r.size;
        } else {
            runs.push_back({r.base, r.base + r.size});
        }
    }
    return runs;
}

bool insideRun(const std::vector<Run>& runs, uint64_t entry) {
    return std::any_of(runs.begin(), runs.end(), [&](const Run& run) {
        return entry >= run.base && entry <= run.end && run.end - entry >= kEmulatedSize;
    });
}

// Whether the ROM's tail, read into `tail` (16 bytes from emulated 0xFFFF0), is the
// emulated machine's.
bool tailMatches(const uint8_t* tail) {
    using namespace emulatedMarks;
    return tail[kFarJumpAddress - kFarJumpAddress] == kFarJump &&
           std::memcmp(tail + (kBiosDateAddress - kFarJumpAddress), kBiosDate.data(), kBiosDate.size()) ==
               0 &&
           tail[kModelAddress - kFarJumpAddress] == kModel;
}

} // namespace

std::optional<uint64_t> findEmulatedMemory(ProcessMemory& memory) {
    std::vector<MemoryRegion> regions = memory.regions();
    std::vector<Run> runs = readWriteRuns(regions);

    // Candidates whose ROM tail matches, in address order.
    std::vector<uint64_t> tailed;

    // The Windows builds' region.
    for (const MemoryRegion& r : regions) {
        if (r.size == kWindowsRegionSize && r.allocationProtect == kReadWriteAllocation) {
            uint64_t entry = r.base + kWindowsEntryOffset;
            std::array<uint8_t, kTailSize> tail{};
            if (insideRun(runs, entry) && memory.read(entry + kTailStart, tail) == 0 &&
                tailMatches(tail.data())) {
                tailed.push_back(entry);
            }
        }
    }

    // Every page of every run large enough: one small piece per page, all read in one batch.
    std::vector<uint8_t> buffer;
    std::vector<ReadPiece> pieces;
    for (const Run& run : runs) {
        if (run.end - run.base < kEmulatedSize) {
            continue;
        }
        uint64_t firstPage = (run.base + kPage - 1) & ~(kPage - 1);
        uint64_t pages = 0;
        for (uint64_t page = firstPage; page + kEmulatedSize <= run.end; page += kPage) {
            ++pages;
        }
        if (pages == 0) {
            continue;
        }
        buffer.assign(pages * kPieceSize, 0);
        pieces.clear();
        for (uint64_t i = 0; i < pages; ++i) {
            uint64_t address = firstPage + i * kPage + kTailStart;
            // The last pages' pieces may reach past the run: shorten them to what is there.
            uint64_t size = std::min(kPieceSize, run.end - address);
            pieces.push_back({address, buffer.data() + i * kPieceSize, static_cast<size_t>(size)});
        }
        if (memory.readMany(pieces) != 0) {
            // The mapping changed under us; the next attempt lists the regions again.
            continue;
        }
        for (uint64_t i = 0; i < pages; ++i) {
            uint64_t page = firstPage + i * kPage;
            for (uint64_t offset : kEntryOffsetsInPage) {
                uint64_t entry = page + offset;
                if (entry < run.base || run.end - entry < kEmulatedSize ||
                    offset + kTailSize > pieces[i].size) {
                    continue;
                }
                if (tailMatches(buffer.data() + i * kPieceSize + offset)) {
                    tailed.push_back(entry);
                }
            }
        }
    }

    std::sort(tailed.begin(), tailed.end());
    tailed.erase(std::unique(tailed.begin(), tailed.end()), tailed.end());
    if (tailed.empty()) {
        return std::nullopt;
    }

    // The mark far from the ROM: the BIOS data area's memory size, for every candidate at once.
    std::vector<std::array<uint8_t, 2>> sizes(tailed.size());
    pieces.clear();
    for (size_t i = 0; i < tailed.size(); ++i) {
        pieces.push_back(
            {tailed[i] + static_cast<uint64_t>(emulatedMarks::kMemorySizeAddress), sizes[i].data(), 2});
    }
    if (memory.readMany(pieces) != 0) {
        // One unreadable candidate spoils the batch: look at them one by one.
        for (size_t i = 0; i < tailed.size(); ++i) {
            if (memory.read(pieces[i].address, sizes[i]) != 0) {
                sizes[i] = {0, 0};
            }
        }
    }
    for (size_t i = 0; i < tailed.size(); ++i) {
        if ((sizes[i][0] | sizes[i][1] << 8) == emulatedMarks::kMemorySizeKiB) {
            return tailed[i];
        }
    }
    return std::nullopt;
}

} // namespace wisp
