#pragma once

#include "app/ProgramFolders.h"

#include <filesystem>
#include <optional>
#include <string>

namespace wisp {

// Where the program keeps its files when started in `startFolder`: on Linux the per-user
// folders unless it is set up to stay in one folder (see chooseProgramFolders); on Windows
// the start folder.
ProgramFolders programFoldersHere(const std::filesystem::path& startFolder);

// Why the program's window cannot open in this session, in words for the player; nothing
// when it can (see missingDesktop; Windows always has the desktop the program runs on).
std::optional<std::string> missingDesktopHere();

} // namespace wisp
