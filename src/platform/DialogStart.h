#pragma once

#include <filesystem>
#include <string_view>

namespace wisp {

// Where a folder dialog opens: `start` (UTF-8, relative to the working folder) made
// absolute, or its nearest folder that still exists; `fallback` when it names none (empty,
// or a drive that is gone). Desktop dialogs open at their own default (often the Desktop)
// for a relative path, so the answer is always absolute.
std::filesystem::path dialogStartFolder(std::string_view start, const std::filesystem::path& fallback);

} // namespace wisp
