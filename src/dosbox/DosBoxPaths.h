#pragma once

#include "platform/NarrowPaths.h"

#include <string>
#include <string_view>

namespace wisp {

// A path that DOSBox must open, in the two forms it is handed over: inside the command line
// (UTF-8, which the system narrows for DOSBox) and inside its configuration file (the narrow
// bytes DOSBox reads there).
struct DosBoxPath {
    std::string commandLine;
    std::string inFile;
};

// DOSBox 0.74 reads its command line and its configuration file in the system's narrow code
// page, so a path keeps its own name only where every character has a place there. Otherwise
// DOSBox gets the path's short (8.3) name, when the system has one that fits. When neither
// fits, throws std::invalid_argument with a message for the player: `what` names the path
// ("The game folder").
DosBoxPath pathForDosBox(std::string_view what, const std::string& path, const NarrowPaths& paths);

} // namespace wisp
