// Stand-in for DOSBox's memory: holds an emulated machine's 16 MiB the way a DOSBox build
// allocates it, with the marks the real machine shows, prints where emulated address 0 is
// ("entry <hex>") and waits to be killed.
//
//   emulated_memory dosbox    malloc'd like Debian's DOSBox 0.74 (16 bytes past a page
//                             boundary inside anonymous mappings the kernel may merge), with
//                             a stray copy of the BIOS text elsewhere
//   emulated_memory windows   one mapping of exactly 0x1001000 bytes, emulated 0 at +32

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kEmulated = 0x1000000;
constexpr unsigned char kRomTail[16] = {0xEA, 0xC0, 0x12, 0x00, 0xF0, '0',  '1',  '/',
                                        '0',  '1',  '/',  '9',  '2',  0x00, 0xFC, 0x55};

void placeRomTail(unsigned char* entry) {
    std::memcpy(entry + 0xFFFF0, kRomTail, sizeof kRomTail);
}

void placeMachine(unsigned char* entry) {
    std::memset(entry, 0, kEmulated);
    placeRomTail(entry);
    entry[0x413] = 640 & 0xFF;
    entry[0x414] = 640 >> 8;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "dosbox";
    unsigned char* entry = nullptr;
    if (mode == "dosbox") {
        // Neighbours first, so that the kernel can merge the machine's mapping with them.
        auto* before = static_cast<unsigned char*>(std::malloc(6 * 1024 * 1024));
        auto* stray = static_cast<unsigned char*>(std::malloc(kEmulated + 0x200000));
        entry = static_cast<unsigned char*>(std::malloc(kEmulated));
        if (before == nullptr || stray == nullptr || entry == nullptr) {
            return 2;
        }
        std::memset(before, 1, 6 * 1024 * 1024);
        // A stray copy of the ROM's tail, where a machine at the buffer's start would have it.
        std::memset(stray, 0, kEmulated + 0x200000);
        placeRomTail(stray);
        placeMachine(entry);
    } else if (mode == "windows") {
        void* region = mmap(nullptr, 0x1001000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) {
            return 2;
        }
        entry = static_cast<unsigned char*>(region) + 32;
        placeMachine(entry);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::printf("entry %llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(entry)));
    std::fflush(stdout);
    for (;;) {
        pause();
    }
}
