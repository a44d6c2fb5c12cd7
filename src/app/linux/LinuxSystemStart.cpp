/*
 * Answers the folder and desktop questions for this system by passing the process's environment to
 * shared checks.
 */
#include "app/SystemStart.h"

#include "app/DesktopCheck.h"

namespace wisp {

ProgramFolders programFoldersHere(const std::filesystem::path& startFolder) {
    return chooseProgramFolders(startFolder, processEnvironment);
}

std::optional<std::string> missingDesktopHere() {
    return missingDesktop(processEnvironment);
}

} // namespace wisp
