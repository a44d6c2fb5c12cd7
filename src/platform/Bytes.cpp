/*
 * Holds the parts of reading and safe replacement of files that need few system calls: a bounded
 * read loop, the naming and clearing of temporary files, and the following of symbolic links. The
 * system's code hands readUpToLimit a callback, so the loop never sees a file handle.
 * temporaryName and removeStaleTemporaries build on the same prefix and suffix helpers; a change
 * to the name's form must keep the writer's process id directly after the prefix, where the
 * cleanup looks for it.
 */
#include "platform/Bytes.h"
#include "platform/BytesShared.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace wisp {

namespace fs = std::filesystem;

// The reader, the writer and the mover use the system's own calls: platform/linux/LinuxBytes.cpp
// and platform/win32/Win32Bytes.cpp.

namespace {

// Names are compared in the system's own form of text (bytes on Linux, UTF-16 on Windows).
using NativeName = fs::path::string_type;

// ".NAME." for the file NAME.
NativeName temporaryPrefix(const fs::path& target) {
    fs::path prefix(".");
    prefix += target.filename();
    prefix += ".";
    return prefix.native();
}

NativeName temporarySuffix() {
    return fs::path(".wisptmp").native();
}

// The largest process id of any system: Windows' are 32 bits.
constexpr uint64_t largestProcessId = 0xFFFFFFFFull;

} // namespace

std::vector<uint8_t> readUpToLimit(size_t maxBytes, Overflow overflow, uint64_t size,
                                   const std::string& shownAs,
                                   const std::function<size_t(uint8_t* into, size_t count)>& readSome) {
    // One byte more than allowed tells a file that is too long from one that fits exactly.
    const size_t limit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    std::vector<uint8_t> data;
    // The reported size is only a hint: capping it by maxBytes stops a wrong length from reserving
    // more than the caller allows, and the loop still reads whatever is there.
    data.reserve(static_cast<size_t>(std::min<uint64_t>(size, maxBytes)));
    while (data.size() < limit) {
        const size_t old = data.size();
        const size_t chunk = std::min<size_t>(65536, limit - old);
        data.resize(old + chunk);
        const size_t n = readSome(data.data() + old, chunk);
        // A short read only trims the buffer and the loop goes on; 0 bytes alone means the end.
        data.resize(old + n);
        if (n == 0) {
            break;
        }
    }
    // With maxBytes 10, an 11-byte file fills the limit of 11 and is refused or cut to 10, while a
    // 10-byte file passes.
    if (data.size() > maxBytes) {
        if (overflow == Overflow::REFUSE) {
            throw FileTooLarge("Cannot read " + shownAs + ": the file is larger than " +
                               std::to_string(maxBytes) + " bytes");
        }
        data.resize(maxBytes);
    }
    data.shrink_to_fit();
    return data;
}

fs::path temporaryName(const fs::path& target) {
    // Atomic, so calls on several threads get different numbers.
    static std::atomic<unsigned> counter{0};
    fs::path name(temporaryPrefix(target));
    name += std::to_string(ownProcessId()) + "." + std::to_string(counter++);
    name += temporarySuffix();
    return target.parent_path() / name;
}

void removeStaleTemporaries(const fs::path& target) {
    const NativeName prefix = temporaryPrefix(target);
    const NativeName suffix = temporarySuffix();
    std::error_code ec;
    // A bare file name has an empty parent, which cannot be listed, so "." stands in.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const NativeName name = it->path().filename().native();
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
            continue;
        }
        // The writer's id: the digits up to the next dot.
        uint64_t pid = 0;
        for (size_t i = prefix.size(); i < name.size() && name[i] != '.'; ++i) {
            const auto c = name[i];
            // Testing pid before it grows keeps the multiplication within 64 bits. Cleaning up for
            // "a" also meets ".a.b.12.0.wisptmp", which belongs to "a.b"; its "b" gives 0, so it
            // is skipped.
            if (c < '0' || c > '9' || pid > largestProcessId) {
                pid = 0;
                break;
            }
            pid = pid * 10 + static_cast<uint64_t>(c - '0');
        }
        // The last digit can still pass the limit, and the cast below would then cut the number
        // down to another process's id.
        if (pid == 0 || pid > largestProcessId || pid == ownProcessId()) {
            continue;
        }
        if (processHasEnded(static_cast<uint32_t>(pid))) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

std::string readTextFile(const fs::path& path, size_t maxBytes, Overflow overflow) {
    auto bytes = readFile(path, maxBytes, overflow);
    return std::string(bytes.begin(), bytes.end());
}

fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A link whose target does not exist yields that missing target's path, as the failed
        // lookup ends the walk there.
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
