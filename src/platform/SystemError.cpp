#include "platform/SystemError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace wisp {

std::string systemErrorText(int code) {
    std::string words;
#ifdef _WIN32
    char buffer[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    words.assign(buffer, length);
#else
    words = std::strerror(code);
#endif
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    if (words.empty()) {
        words = "Unknown error";
    }
    return words + " (error " + std::to_string(code) + ")";
}

} // namespace wisp
