/*
 * Finds the folder of the running program by asking Windows for its path with a buffer that grows
 * until the path fits.
 */
#include "platform/ExecutablePath.h"

#include <windows.h>

#include <string>

namespace wisp {

std::filesystem::path executableDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer's size means that the path was cut off.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer).parent_path();
}

} // namespace wisp
