/*
 * Finds this process's descriptors by resolving each link in /proc/self/fd and keeping those whose
 * target starts with a given prefix. If the directory cannot be opened, the list is empty.
 */
#include "platform/linux/OpenDeviceFiles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace wisp {

std::vector<int> openDeviceFiles(std::span<const std::string> prefixes) {
    std::vector<int> found;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return found;
    }
    // The listing has a descriptor of its own, which closedir() ends below, so it must not be
    // returned.
    int listing = dirfd(fds);
    while (dirent* entry = readdir(fds)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == listing) {
            continue;
        }
        std::string link = std::string("/proc/self/fd/") + entry->d_name;
        std::array<char, 512> target{};
        // readlink() adds no terminator, so its size bounds the view; a target cut at 511 bytes
        // still shows its prefix.
        ssize_t size = readlink(link.c_str(), target.data(), target.size() - 1);
        if (size <= 0) {
            continue;
        }
        std::string_view path(target.data(), static_cast<size_t>(size));
        if (std::any_of(prefixes.begin(), prefixes.end(),
                        [&](const std::string& prefix) { return path.starts_with(prefix); })) {
            found.push_back(static_cast<int>(fd));
        }
    }
    closedir(fds);
    std::sort(found.begin(), found.end());
    return found;
}

std::span<const std::string> padDevicePrefixes() {
    // Static, because the returned span only points at the array.
    static const std::array<std::string, 2> prefixes = {"/dev/input/", "/dev/hidraw"};
    return prefixes;
}

} // namespace wisp
