#pragma once

#include <filesystem>

namespace wisp {

// The folder that holds the running executable, or an empty path when it cannot be told.
std::filesystem::path executableDirectory();

} // namespace wisp
