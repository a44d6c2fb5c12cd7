#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// Whether `folder` holds the game's program FILE0001.EXE (its name in any case).
bool holdsGameProgram(const std::filesystem::path& folder);

// The folder directly inside `folder` that holds FILE0001.EXE when `folder` itself does not
// (the player chose the folder above the game's, such as "Games"); the first in name order
// when several do.
std::optional<std::filesystem::path> gameFolderBelow(const std::filesystem::path& folder);

// What to tell the player about the game folder `omfPath` (UTF-8): why it is not the game's
// and what to choose instead, one or two short lines. Nothing to say when no folder is set,
// it is no folder, or it holds FILE0001.EXE.
std::vector<std::string> gameFolderAdvice(const std::string& omfPath);

} // namespace wisp
