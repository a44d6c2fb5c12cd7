// Font descriptions: read from a file (the only way the program reads them); any failure is
// an exception, and glyphs lie on the sheet's grid.
#include "FuzzSupport.h"
#include "gamedata/OmfFont.h"

#include <stdexcept>
#include <string>
#include <sys/mman.h>

using namespace wisp;

namespace {
int memoryFile = -1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    memoryFile = ::memfd_create("font", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (::ftruncate(memoryFile, 0) != 0 ||
        ::pwrite(memoryFile, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(memoryFile);
    try {
        OmfFont font(path);
        (void)font;
    } catch (const std::runtime_error&) {
    }
    return 0;
}
