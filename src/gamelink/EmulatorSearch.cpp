#include "gamelink/EmulatorSearch.h"

#include <array>

#include "dosbox/EmulatorProfile.h"
#include "gamelink/EmulatorMemory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <vector>

namespace wisp {

namespace {

constexpr uint64_t pageSize = 0x1000;
constexpr int32_t readWriteAllocation = 4;
constexpr uint64_t emulatedSize = static_cast<uint64_t>(EmulatorMemory::memorySize);
constexpr uint64_t tailSize = 16;
// Pages of the round read at once, between looks at the clock.
constexpr uint64_t roundSlice = 16;
constexpr uint64_t tailStart = static_cast<uint64_t>(emulatedMarks::farJumpAddress);
// For a candidate page p, the ROM tails of all in-page offsets: from p + 16 + 0xFFFF0 (the
// next page boundary after p + 0xFF000) on.
constexpr uint64_t pieceStart = entryOffsetsInPage.front() + tailStart;
constexpr uint64_t pieceSize = entryOffsetsInPage.back() - entryOffsetsInPage.front() + tailSize;
static_assert(pieceStart % pageSize == 0 && pieceSize <= pageSize, "one candidate page, one page read");

// A stretch of the other process's address space that is private, readable and writable
// throughout.
struct Run {
    uint64_t base = 0;
    uint64_t end = 0;
    // The first and the last page at which a machine could begin.
    uint64_t firstPage() const { return (base + pageSize - 1) & ~(pageSize - 1); }
    uint64_t lastPage() const { return (end - emulatedSize - entryOffsetsInPage.front()) & ~(pageSize - 1); }
    bool holdsMachine() const {
        return end - base >= emulatedSize + entryOffsetsInPage.front() && firstPage() <= lastPage();
    }
    uint64_t pages() const { return holdsMachine() ? (lastPage() - firstPage()) / pageSize + 1 : 0; }
};

// Private readable, writable mappings, with those that touch merged into one run: the
// kernel may list one allocation as several neighbouring mappings.
std::vector<Run> readWriteRuns(const std::vector<MemoryRegion>& regions) {
    std::vector<Run> runs;
    for (const MemoryRegion& r : regions) {
        if (!r.readable || !r.writable || r.shared || r.size == 0) {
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
        return entry >= run.base && entry <= run.end && run.end - entry >= emulatedSize;
    });
}

// Whether 16 bytes read from emulated 0xFFFF0 are the emulated machine's ROM tail.
bool tailMatches(const uint8_t* tail) {
    using namespace emulatedMarks;
    return tail[0] == farJump &&
           std::memcmp(tail + (biosDateAddress - farJumpAddress), biosDate.data(), biosDate.size()) == 0 &&
           tail[modelAddress - farJumpAddress] == model;
}

// The candidate pages of one attempt and what was read for them.
class PageBatch {
public:
    void add(uint64_t page) { pages_.push_back(page); }
    bool empty() const { return pages_.empty(); }

    // Reads every page's piece and adds the entries whose ROM tail matches to `tailed`.
    // A batch that cannot be read is tried run by run, so one bad mapping spoils only itself.
    // Returns the system's error when no page at all could be read, else 0.
    int collect(ProcessMemory& memory, const std::vector<Run>& runs, std::vector<uint64_t>& tailed) {
        std::sort(pages_.begin(), pages_.end());
        pages_.erase(std::unique(pages_.begin(), pages_.end()), pages_.end());
        buffer_.assign(pages_.size() * pieceSize, 0);
        std::vector<ReadPiece> pieces;
        pieces.reserve(pages_.size());
        for (size_t i = 0; i < pages_.size(); ++i) {
            pieces.push_back({pages_[i] + pieceStart, buffer_.data() + i * pieceSize, pieceSize});
        }
        std::vector<bool> good(pages_.size(), true);
        int failure = pieces.empty() ? 0 : memory.readMany(pieces);
        if (failure != 0) {
            size_t first = 0;
            bool anyRead = false;
            for (const Run& run : runs) {
                size_t last = first;
                while (last < pages_.size() && pages_[last] < run.end) {
                    ++last;
                }
                if (last > first) {
                    if (memory.readMany(std::span(pieces).subspan(first, last - first)) != 0) {
                        std::fill(good.begin() + static_cast<std::ptrdiff_t>(first),
                                  good.begin() + static_cast<std::ptrdiff_t>(last), false);
                    } else {
                        anyRead = true;
                    }
                }
                first = last;
            }
            if (anyRead) {
                failure = 0;
            }
        }
        for (size_t i = 0; i < pages_.size(); ++i) {
            if (!good[i]) {
                continue;
            }
            for (uint64_t offset : entryOffsetsInPage) {
                uint64_t entry = pages_[i] + offset;
                if (insideRun(runs, entry) &&
                    tailMatches(buffer_.data() + i * pieceSize + (offset - entryOffsetsInPage.front()))) {
                    tailed.push_back(entry);
                }
            }
        }
        return failure;
    }

private:
    std::vector<uint64_t> pages_;
    std::vector<uint8_t> buffer_;
};

// The lowest candidate whose far mark, the BIOS data area's memory size, is right.
std::optional<uint64_t> verified(ProcessMemory& memory, std::vector<uint64_t> tailed) {
    std::sort(tailed.begin(), tailed.end());
    tailed.erase(std::unique(tailed.begin(), tailed.end()), tailed.end());
    std::vector<std::array<uint8_t, 2>> sizes(tailed.size());
    std::vector<ReadPiece> pieces;
    for (size_t i = 0; i < tailed.size(); ++i) {
        pieces.push_back(
            {tailed[i] + static_cast<uint64_t>(emulatedMarks::memorySizeAddress), sizes[i].data(), 2});
    }
    if (!pieces.empty() && memory.readMany(pieces) != 0) {
        for (size_t i = 0; i < tailed.size(); ++i) {
            if (memory.read(pieces[i].address, sizes[i]) != 0) {
                sizes[i] = {0, 0};
            }
        }
    }
    for (size_t i = 0; i < tailed.size(); ++i) {
        if ((sizes[i][0] | sizes[i][1] << 8) == emulatedMarks::memorySizeKiB) {
            return tailed[i];
        }
    }
    return std::nullopt;
}

// A region of the size an emulator's profile gives its memory on its own, allocated
// read-write: the layout it matches.
const MemoryLayout* regionLayout(const MemoryRegion& r) {
    if (r.allocationProtect != readWriteAllocation) {
        return nullptr;
    }
    for (const EmulatorProfile& profile : allEmulatorProfiles()) {
        for (const MemoryLayout& layout : profile.memory) {
            if (layout.regionSize != 0 && r.size == layout.regionSize) {
                return &layout;
            }
        }
    }
    return nullptr;
}

// The regions of the emulators' own size whose ROM tail matches.
void windowsCandidates(ProcessMemory& memory, const std::vector<MemoryRegion>& regions,
                       const std::vector<Run>& runs, std::vector<uint64_t>& tailed) {
    for (const MemoryRegion& r : regions) {
        if (const MemoryLayout* layout = regionLayout(r)) {
            uint64_t entry = r.base + layout->entryOffset;
            std::array<uint8_t, tailSize> tail{};
            if (insideRun(runs, entry) && memory.read(entry + tailStart, tail) == 0 &&
                tailMatches(tail.data())) {
                tailed.push_back(entry);
            }
        }
    }
}

} // namespace

std::optional<uint64_t> EmulatedMemorySearch::attempt(ProcessMemory& memory) {
    std::optional<uint64_t> entry = search(memory);
    if (entry) {
        outcome_ = {};
    }
    return entry;
}

std::optional<uint64_t> EmulatedMemorySearch::search(ProcessMemory& memory) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<MemoryRegion> regions = memory.regions();
    if (regions.empty()) {
        outcome_ = {SearchFinding::MEMORY_UNREADABLE, memory.lastError()};
        return std::nullopt;
    }
    std::vector<Run> runs = readWriteRuns(regions);
    bool windowsRegion = std::any_of(regions.begin(), regions.end(),
                                     [](const MemoryRegion& r) { return regionLayout(r) != nullptr; });
    bool bigEnough = windowsRegion ||
                     std::any_of(runs.begin(), runs.end(), [](const Run& run) { return run.holdsMachine(); });
    if (!bigEnough) {
        outcome_ = {SearchFinding::NO_BLOCK, 0};
        return std::nullopt;
    }
    outcome_ = {SearchFinding::MARKS_MISSING, 0};
    std::vector<uint64_t> tailed;
    windowsCandidates(memory, regions, runs, tailed);

    // The likely places first; when the machine is there, the attempt ends without the round.
    PageBatch likely;
    uint64_t total = 0;
    for (const Run& run : runs) {
        if (run.holdsMachine()) {
            likely.add(run.firstPage());
            likely.add(run.lastPage());
            total += run.pages();
        }
    }
    // And the start of every region big enough on its own: a heap block of its own, which
    // a run of neighbouring read-write mappings can hide in its middle.
    for (const MemoryRegion& r : regions) {
        if (r.readable && r.writable && !r.shared && r.size >= emulatedSize + entryOffsetsInPage.front()) {
            likely.add(r.base & ~(pageSize - 1));
        }
    }
    // The likely pages are read in every attempt: when none of them can be, nothing can.
    if (int error = likely.collect(memory, runs, tailed); error != 0) {
        outcome_ = {SearchFinding::MEMORY_UNREADABLE, error};
    }
    if (!tailed.empty()) {
        if (auto entry = verified(memory, tailed)) {
            return entry;
        }
    }

    // The round: the next pages from the cursor on, wrapping round at the end, in slices
    // read one after another until the page count or the attempt's time budget is used up
    // (at least one slice, so that the round goes on however slow the rest was).
    uint64_t budget = std::min<uint64_t>(pagesPerAttempt_, total);
    uint64_t next = cursor_;
    while (budget > 0) {
        PageBatch slice;
        uint64_t take = std::min<uint64_t>(budget, roundSlice);
        budget -= take;
        for (int pass = 0; pass < 2 && take > 0; ++pass) {
            for (const Run& run : runs) {
                if (!run.holdsMachine() || run.lastPage() < next) {
                    continue;
                }
                for (uint64_t page = std::max(run.firstPage(), next); page <= run.lastPage() && take > 0;
                     page += pageSize) {
                    slice.add(page);
                    --take;
                    next = page + pageSize;
                }
                if (take == 0) {
                    break;
                }
            }
            if (take > 0) {
                // The end of the address space: go round from the start.
                next = 0;
            }
        }
        slice.collect(memory, runs, tailed);
        if (timeBudget_ && std::chrono::steady_clock::now() - started >= *timeBudget_) {
            break;
        }
    }
    cursor_ = next;

    if (tailed.empty()) {
        return std::nullopt;
    }
    return verified(memory, std::move(tailed));
}

std::optional<uint64_t> findEmulatedMemory(ProcessMemory& memory) {
    EmulatedMemorySearch search(std::numeric_limits<size_t>::max());
    return search.attempt(memory);
}

bool machineMarksAt(ProcessMemory& memory, uint64_t entry) {
    std::array<uint8_t, 16> tail{};
    return memory.read(entry + tailStart, tail) == 0 && tailMatches(tail.data());
}

std::string missingMarksAt(ProcessMemory& memory, uint64_t entry) {
    std::array<uint8_t, 16> tail{};
    if (int error = memory.read(entry + tailStart, tail); error != 0) {
        return "its ROM cannot be read there (error " + std::to_string(error) + ")";
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string bytes;
    for (uint8_t b : tail) {
        bytes += hex[b >> 4];
        bytes += hex[b & 15];
    }
    return "its ROM's last bytes there are now " + bytes;
}

} // namespace wisp
