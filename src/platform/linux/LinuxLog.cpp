/*
 * Reopens stdout on a file in append mode, then makes descriptor 2 a copy of descriptor 1.
 */
#include "platform/Log.h"

#include <unistd.h>

namespace wisp {

std::FILE* reopenOutputOnto(const std::filesystem::path& path) {
    std::FILE* file = std::freopen(path.c_str(), "a", stdout);
    if (file != nullptr) {
        dup2(1, 2);
    }
    return file;
}

} // namespace wisp
