// SOUNDCRD.INF: Gravis is chosen exactly when the 12 bytes at offset 8 say so, or when the
// file is too short to name any card.
#include "FuzzSupport.h"
#include "gamedata/SoundCard.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace wisp;

namespace {
std::filesystem::path folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet();
    // Memory-backed when the system has it: the file is rewritten for every input.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    folder = base / ("wisp-fuzz-soundcard-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = (folder / "SOUNDCRD.INF").string();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return 0;
    }
    ::close(fd);
    const bool expected = size < 20 || std::memcmp(data + 8, "MASIULTRASND", 12) == 0;
    fuzz::check(SoundCard::isGravisEnabled(folder) == expected, "Gravis exactly when named");
    return 0;
}
