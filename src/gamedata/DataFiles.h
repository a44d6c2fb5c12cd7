#pragma once

#include "platform/ExecutablePath.h"

#include <filesystem>
#include <string_view>

namespace wisp {

// The folder holding the program's own artwork: "data" beside the executable (the build
// tree), "../share/wisp" from it (an installed or unpacked package) or `systemFolder`
// (/usr/share/wisp), the first that holds the background picture; "data" beside the
// executable when none does.
std::filesystem::path programDataFolder(const std::filesystem::path& executableDir,
                                        const std::filesystem::path& systemFolder = "/usr/share/wisp");

// Where to read one of the program's data files ("NETARENA.PCX", "NETFONT1.txt", ...):
// the file of that name in `playerFolder` (the working folder when empty) when there is
// one, so that a player's own artwork wins; otherwise the program's own copy (see
// programDataFolder, which is given `systemFolder`).
std::filesystem::path findDataFile(std::string_view name);
std::filesystem::path findDataFile(std::string_view name, const std::filesystem::path& executableDir,
                                   const std::filesystem::path& playerFolder = {},
                                   const std::filesystem::path& systemFolder = "/usr/share/wisp");

} // namespace wisp
