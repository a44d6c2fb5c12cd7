#pragma once

#include <string>

namespace wisp {

// Whether the program at `dosboxPath` (UTF-8) looks like something that starts DOSBox rather
// than DOSBox itself: a script (it begins with "#!"), a Windows batch file, or a Flatpak or
// Snap launcher. The process started from it is then not the one whose memory holds the game.
bool looksLikeLauncher(const std::string& dosboxPath);

} // namespace wisp
