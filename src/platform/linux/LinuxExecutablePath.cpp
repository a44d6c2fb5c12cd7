/*
 * Finds the directory of the running program by reading the /proc/self/exe link; a failed read
 * gives an empty path.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

namespace wisp {

std::filesystem::path executableDirectory() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return executable.parent_path();
}

} // namespace wisp
