#include "gamedata/DataFiles.h"

#include "platform/ExecutablePath.h"

#include <system_error>

namespace wisp {

std::filesystem::path findDataFile(std::string_view name, const std::filesystem::path& executableDir) {
    std::filesystem::path local(name);
    std::error_code error;
    if (executableDir.empty() || std::filesystem::exists(local, error)) {
        return local;
    }
    return executableDir / "data" / local;
}

std::filesystem::path findDataFile(std::string_view name) {
    return findDataFile(name, executableDirectory());
}

} // namespace wisp
