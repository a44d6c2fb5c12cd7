#pragma once

#include "platform/ExecutablePath.h"

#include <filesystem>
#include <string_view>

namespace wisp {

// Where to read one of the program's data files ("NETARENA.PCX", "NETFONT1.txt", ...):
// the file of that name in the working folder when there is one, so that a player's own
// artwork wins; otherwise the program's own copy in the "data" folder beside the
// executable.
std::filesystem::path findDataFile(std::string_view name);
std::filesystem::path findDataFile(std::string_view name, const std::filesystem::path& executableDir);

} // namespace wisp
