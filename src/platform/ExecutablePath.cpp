/*
 * Asks the system for the running program's own path, through a growing buffer on Windows and the
 * /proc/self/exe link elsewhere, and drops the file name.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace wisp {

std::filesystem::path executableDirectory() {
    std::error_code error;
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's means the path was cut, so the buffer doubles and the
        // call is repeated.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    std::filesystem::path executable(buffer);
#else
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
#endif
    return executable.parent_path();
}

} // namespace wisp
