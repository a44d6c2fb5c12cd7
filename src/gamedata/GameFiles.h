#pragma once

#include <filesystem>
#include <string_view>

namespace wisp {

// The game's own files, by the names DOS gives them.
inline constexpr std::string_view setupCfgName = "SETUP.CFG";
inline constexpr std::string_view soundCardName = "SOUNDCRD.INF";

// The path of the game's file `name` in `folder`, whatever the case of its letters there (a
// game copied from a CD on Linux often has setup.cfg, soundcrd.inf, ...): the entry named
// exactly `name` when there is one, else the first entry, in name order, whose name equals
// `name` ignoring ASCII case, else folder/name.
std::filesystem::path resolveGameFile(const std::filesystem::path& folder, std::string_view name);

} // namespace wisp
