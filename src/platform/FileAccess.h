#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace wisp {

// Whether this program may run the file at `path` (its execute permission for us). A path
// that does not exist is not executable.
bool isExecutableFile(const std::filesystem::path& path);

} // namespace wisp
