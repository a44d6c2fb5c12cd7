/*
 * Describes the mapping around an address as one log line, taking the first match from regions().
 */
#include "platform/ProcessMemory.h"

#include <cinttypes>
#include <cstdio>

namespace wisp {

std::string ProcessMemory::describeRegion(uint64_t address) {
    for (const MemoryRegion& region : regions()) {
        // Subtracting avoids overflow in base + size; base 0x1000 with size 0x1000 holds 0x1fff
        // but not 0x2000.
        if (address >= region.base && address - region.base < region.size) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "mapping 0x%" PRIx64 " size 0x%" PRIx64 " %c%c%s, the address at +0x%" PRIx64,
                          region.base, region.size, region.readable ? 'r' : '-', region.writable ? 'w' : '-',
                          region.shared ? " shared" : "", address - region.base);
            return text;
        }
    }
    return {};
}

} // namespace wisp
