#include "platform/Bytes.h"

namespace wisp {

namespace fs = std::filesystem;

// The reader, the writer and the mover use the system's own calls: platform/linux/LinuxBytes.cpp
// and platform/win32/Win32Bytes.cpp.

std::string readTextFile(const fs::path& path, size_t maxBytes, Overflow overflow) {
    auto bytes = readFile(path, maxBytes, overflow);
    return std::string(bytes.begin(), bytes.end());
}

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec) {
            return current;
        }
        fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

void writeFileAtomic(const fs::path& path, std::string_view text) {
    writeFileAtomic(path,
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace wisp
