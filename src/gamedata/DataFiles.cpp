/*
 * Chooses paths by probing the disk, without opening a file. One picture decides for a whole
 * program folder, so the program's own files come from a single candidate; whether the wanted file
 * exists there is not checked.
 */
#include "gamedata/DataFiles.h"

#include "platform/ExecutablePath.h"

#include <system_error>

namespace wisp {

std::filesystem::path programDataFolder(const std::filesystem::path& executableDir,
                                        const std::filesystem::path& systemFolder) {
    const std::filesystem::path candidates[] = {
        executableDir / "data", (executableDir / ".." / "share" / "wisp").lexically_normal(), systemFolder};
    for (const auto& folder : candidates) {
        // With an error code the test returns false instead of throwing, so an inaccessible
        // candidate is passed over.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / "NETARENA.PCX", error)) {
            return folder;
        }
    }
    return candidates[0];
}

std::filesystem::path findDataFile(std::string_view name, const std::filesystem::path& executableDir,
                                   const std::filesystem::path& playerFolder,
                                   const std::filesystem::path& systemFolder) {
    std::filesystem::path local = playerFolder / std::filesystem::path(name);
    std::error_code error;
    // Without an executable folder there is no program copy to look for, so the local path is
    // returned even if nothing is there.
    if (executableDir.empty() || std::filesystem::exists(local, error)) {
        return local;
    }
    return programDataFolder(executableDir, systemFolder) / std::filesystem::path(name);
}

std::filesystem::path findDataFile(std::string_view name) {
    return findDataFile(name, executableDirectory());
}

} // namespace wisp
