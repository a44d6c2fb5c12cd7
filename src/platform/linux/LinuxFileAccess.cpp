/*
 * Asks the kernel through access whether this process may execute the path.
 */
#include "platform/FileAccess.h"

#include <unistd.h>

namespace wisp {

bool isExecutableFile(const std::filesystem::path& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace wisp
