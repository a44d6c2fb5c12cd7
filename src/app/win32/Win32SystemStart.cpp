/*
 * Uses the start folder for both program folders and reports no missing desktop.
 */
#include "app/SystemStart.h"

namespace wisp {

ProgramFolders programFoldersHere(const std::filesystem::path& startFolder) {
    return ProgramFolders{startFolder, startFolder, true};
}

std::optional<std::string> missingDesktopHere() {
    return std::nullopt;
}

} // namespace wisp
