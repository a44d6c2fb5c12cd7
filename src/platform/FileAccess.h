#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace wisp {

// Whether this program may run the file at `path` (its execute permission for us). A path
// that does not exist is not executable.
bool isExecutableFile(const std::filesystem::path& path);

// Replaces the contents of the existing file `path` with `data`, keeping what the player set
// up around it:
// - a symbolic link stays a link: the file it leads to is replaced;
// - the new file keeps the old one's permission bits, and its owner and group where this
//   program may set them;
// - the new contents go to a temporary file in the same folder, which is then renamed over
//   the old one, so that a crash never leaves a half-written file. Where the folder does not
//   let us create that file but the file itself is writable, the file is rewritten in place
//   instead (the whole of `data` is ready before the file is touched).
// Throws std::runtime_error with the system's reason when the file cannot be written.
void replaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> data);

} // namespace wisp
