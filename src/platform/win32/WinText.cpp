/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call measures the result, the
 * second fills a string of that size.
 */
#include "platform/win32/WinText.h"

#include <windows.h>

namespace wisp {

std::wstring toWide(std::string_view utf8) {
    // Windows treats a zero input length as an error, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    int size = static_cast<int>(utf8.size());
    // With an explicit input length, the returned count includes no terminating null.
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    int size = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

} // namespace wisp
