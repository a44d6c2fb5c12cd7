#include "dosbox/DosBoxPaths.h"

#include <stdexcept>

namespace wisp {

namespace {

std::optional<DosBoxPath> fitting(const std::string& path, const NarrowPaths& paths) {
    if (auto narrow = paths.narrow(path)) {
        return DosBoxPath{path, *narrow};
    }
    return std::nullopt;
}

} // namespace

DosBoxPath pathForDosBox(std::string_view what, const std::string& path, const NarrowPaths& paths) {
    if (auto kept = fitting(path, paths)) {
        return *kept;
    }
    if (auto shortName = paths.shortName(path)) {
        if (auto fits = fitting(*shortName, paths)) {
            return *fits;
        }
    }
    // A file that does not exist yet (the configuration written just before the start) has no
    // short name of its own: its folder's, with the file's own name when that fits.
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos && slash > 0 && slash + 1 < path.size()) {
        const std::string name = path.substr(slash);
        if (paths.narrow(name)) {
            if (auto folder = paths.shortName(path.substr(0, slash))) {
                if (auto fits = fitting(*folder + name, paths)) {
                    return *fits;
                }
            }
        }
    }
    throw std::invalid_argument(std::string(what) + " \"" + path +
                                "\" cannot be given to DOSBox: its name has letters that DOSBox cannot "
                                "read on this system, and the drive keeps no short name for it. Please "
                                "rename it, or move it to a folder whose name has only such letters as "
                                "this system's language uses.");
}

} // namespace wisp
