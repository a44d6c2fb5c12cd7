#pragma once

#include <optional>
#include <string>

namespace wisp {

// What the operating system offers a program that takes its paths as narrow text in the
// system's code page (DOSBox 0.74 reads its command line and its configuration file that
// way on Windows). Paths are UTF-8 here, as everywhere in the program.
class NarrowPaths {
public:
    virtual ~NarrowPaths() = default;

    // `path` as the bytes of the narrow code page; nothing when a character of it has no
    // place there.
    virtual std::optional<std::string> narrow(const std::string& path) const = 0;
    // The short (8.3) name of the existing file or folder `path`, UTF-8; nothing when the
    // system gives none. A volume that keeps no short names gives the path unchanged.
    virtual std::optional<std::string> shortName(const std::string& path) const = 0;
};

// This system's: on Windows the ANSI code page and GetShortPathNameW; elsewhere paths are
// the UTF-8 bytes themselves and there are no short names.
const NarrowPaths& systemNarrowPaths();

} // namespace wisp
