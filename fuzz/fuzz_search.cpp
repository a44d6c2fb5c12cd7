// The emulated-memory search over address spaces built from the input: mappings with any
// sizes, gaps, rights and sharing, the machine's marks placed whole, in part or not at all,
// and stray bytes anywhere. Whatever it answers must be the machine: every mark where it must
// stand and the whole 16 MiB inside private read-write memory. A machine placed whole where
// DOSBox puts it is always found, and the search spread over attempts finds the same as the
// whole search at once.
#include "../tests/fakes/FakeProcessMemory.h"
#include "FuzzSupport.h"
#include "gamelink/EmulatorMemory.h"
#include "gamelink/EmulatorSearch.h"

#include <array>
#include <cstring>

using namespace wisp;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t take(size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            value |= static_cast<uint64_t>(at_ < size_ ? data_[at_] : 0) << (8 * i);
            ++at_;
        }
        return value;
    }
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

constexpr uint64_t pageSize = test::FakeProcessMemory::pageSize;

// Whether [address, address + size) lies in private, readable, writable mappings.
bool insidePrivateReadWrite(const std::vector<MemoryRegion>& regions, uint64_t address, uint64_t size) {
    uint64_t end = address + size;
    for (const MemoryRegion& r : regions) {
        if (address >= end) {
            break;
        }
        if (address >= r.base && address < r.base + r.size) {
            if (!r.readable || !r.writable || r.shared) {
                return false;
            }
            address = r.base + r.size;
        }
    }
    return address >= end;
}

bool marksStand(test::FakeProcessMemory& memory, uint64_t entry) {
    using namespace emulatedMarks;
    auto date = memory.peek(entry + biosDateAddress, biosDate.size());
    return memory.peek(entry + farJumpAddress, 1)[0] == farJump &&
           std::memcmp(date.data(), biosDate.data(), date.size()) == 0 &&
           memory.peek(entry + modelAddress, 1)[0] == model &&
           memory.peek16(entry + memorySizeAddress) == memorySizeKiB;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    test::FakeProcessMemory memory;
    std::vector<MemoryRegion> layout;
    // Up to four mappings in address order, from a base anywhere in a 48-bit space.
    uint64_t next = (in.take(4) & 0xFFFFFFF) * pageSize;
    size_t count = 1 + in.take(1) % 4;
    for (size_t i = 0; i < count; ++i) {
        uint64_t pages = 1 + in.take(2) % 0x1400; // up to 20 MiB
        uint8_t flags = static_cast<uint8_t>(in.take(1));
        if ((flags & 0x80) != 0) {
            pages = 0x1001; // the Windows builds' exact region
        }
        MemoryRegion r{next,
                       pages * pageSize,
                       (flags & 1) != 0,
                       (flags & 2) != 0,
                       (flags & 4) != 0,
                       (flags & 8) != 0 ? 4 : -1};
        memory.addRegion(r.base, r.size, r.readable, r.writable, r.allocationProtect, r.shared);
        layout.push_back(r);
        next = r.base + r.size + (in.take(1) % 4) * pageSize; // touching or not
    }

    // The machine: in which mapping, how far in, and which of its marks.
    const MemoryRegion& home = layout[in.take(1) % layout.size()];
    uint64_t entry = home.base + (in.take(2) % 0x2000) * pageSize;
    uint8_t placement = static_cast<uint8_t>(in.take(1));
    entry += (placement & 0x80) != 0 ? entryOffsetsInPage[placement & 3] : in.take(1) % pageSize;
    using namespace emulatedMarks;
    if ((placement & 0x10) != 0) {
        memory.poke(entry + farJumpAddress, std::array<uint8_t, 1>{farJump});
    }
    if ((placement & 0x20) != 0) {
        memory.pokeText(entry + biosDateAddress, biosDate);
    }
    if ((placement & 0x40) != 0) {
        memory.poke(entry + modelAddress, std::array<uint8_t, 1>{model});
    }
    if ((placement & 0x08) != 0) {
        memory.poke16(entry + memorySizeAddress, memorySizeKiB);
    }
    // Stray bytes: anywhere in the layout, or copies of a mark.
    while (!in.done()) {
        const MemoryRegion& r = layout[in.take(1) % layout.size()];
        uint64_t at = r.base + in.take(4) % r.size;
        uint8_t what = static_cast<uint8_t>(in.take(1));
        if (what < 8) {
            memory.pokeText(at, biosDate.substr(0, static_cast<size_t>(what) + 1));
        } else {
            memory.poke(at, std::array<uint8_t, 1>{what});
        }
    }

    std::optional<uint64_t> found = findEmulatedMemory(memory);
    if (found) {
        fuzz::check(marksStand(memory, *found), "an accepted place holds every mark");
        fuzz::check(insidePrivateReadWrite(layout, *found, EmulatorMemory::memorySize),
                    "an accepted place has its 16 MiB in private read-write memory");
    }
    bool dosboxLike = (placement & 0x80) != 0 && marksStand(memory, entry) &&
                      insidePrivateReadWrite(layout, entry, EmulatorMemory::memorySize);
    if (dosboxLike) {
        fuzz::check(found.has_value(), "a machine placed as DOSBox places it is found");
    }

    // The same search in small slices: after enough attempts to go round, it has found one
    // too, and only an accepted place.
    EmulatedMemorySearch search(64);
    std::optional<uint64_t> sliced;
    uint64_t totalPages = 0;
    for (const MemoryRegion& r : layout) {
        totalPages += r.size / pageSize;
    }
    for (uint64_t round = 0; round < totalPages / 64 + 3 && !sliced; ++round) {
        sliced = search.attempt(memory);
    }
    fuzz::check(sliced.has_value() == found.has_value(), "attempts find what the whole search finds");
    if (sliced) {
        fuzz::check(marksStand(memory, *sliced), "an attempt's place holds every mark");
    }
    return 0;
}
