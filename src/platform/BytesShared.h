#pragma once

#include "platform/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wisp {

// What the Linux and the Windows forms of platform/Bytes.h (platform/linux/LinuxBytes.cpp,
// platform/win32/Win32Bytes.cpp) share, written once in platform/Bytes.cpp, and the little
// that the shared part asks of the system in return.

// Reads an open file to its end, or one byte past `maxBytes`, through `readSome`: it fills
// at most `count` bytes at `into` and returns how many, 0 at the end, and throws on failure.
// `size` is the file's length as the system gives it (room is made for it up front).
// `overflow` is applied as readFile does; `shownAs` names the file in FileTooLarge.
std::vector<uint8_t> readUpToLimit(size_t maxBytes, Overflow overflow, uint64_t size,
                                   const std::string& shownAs,
                                   const std::function<size_t(uint8_t* into, size_t count)>& readSome);

// The temporary files writeFileAtomic writes beside the file it replaces:
// ".NAME.PID.N.wisptmp" for the file NAME, written by the process PID.

// A temporary name beside `target` that no other process and no other call of this process
// uses.
std::filesystem::path temporaryName(const std::filesystem::path& target);

// Removes temporary files that a process killed while writing `target` left behind. Only
// files of processes that no longer run are removed.
void removeStaleTemporaries(const std::filesystem::path& target);

// The system's part: this process's id, and whether the process `pid` has ended. A process
// that runs but may not be looked at has not.
uint32_t ownProcessId();
bool processHasEnded(uint32_t pid);

} // namespace wisp
