/*
 * Asks Windows for the text of a system error code; a code it has no text for gives an empty
 * string.
 */
#include "platform/SystemError.h"

#include <windows.h>

namespace wisp {

std::string systemErrorWords(int code) {
    char buffer[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

} // namespace wisp
