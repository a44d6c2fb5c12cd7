// One line of /proc/PID/maps: any line is parsed or refused; a parsed region never wraps
// past the end of the address space, and the same line written out parses the same.
#include "FuzzSupport.h"
#include "platform/linux/LinuxProcessMemory.h"

#include <cinttypes>
#include <string>

using namespace wisp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(fuzz::text(data, size));
    MemoryRegion region;
    if (!parseMapsLine(line.c_str(), region)) {
        return 0;
    }
    fuzz::check(region.base + region.size >= region.base, "region does not wrap");
    char again[160];
    std::snprintf(again, sizeof again, "%" PRIx64 "-%" PRIx64 " %c%cxp 00000000 00:00 0", region.base,
                  region.base + region.size, region.readable ? 'r' : '-', region.writable ? 'w' : '-');
    MemoryRegion reread;
    fuzz::check(parseMapsLine(again, reread), "a written line parses");
    fuzz::check(reread.base == region.base && reread.size == region.size &&
                    reread.readable == region.readable && reread.writable == region.writable,
                "a written line parses the same");
    return 0;
}
