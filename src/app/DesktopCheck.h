#pragma once

#include "app/ProgramFolders.h"

#include <optional>
#include <string>

namespace wisp {

// Why the program's window cannot open here, in words for the player; nothing when there is a
// desktop session to open it on: an X display (DISPLAY) or a Wayland one (WAYLAND_DISPLAY),
// set and not empty. Without either (a login over ssh without X forwarding, a system
// service) SDL would pick a driver that shows nothing, and the program would run unseen.
std::optional<std::string> missingDesktop(const EnvironmentLookup& env);

} // namespace wisp
