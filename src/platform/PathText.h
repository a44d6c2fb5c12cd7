#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wisp {

// The program keeps paths as UTF-8 text (settings, dialogs' answers, messages). The narrow
// conversions of std::filesystem use the system's code page on Windows, so a path with
// letters beyond ASCII is converted through char8_t instead. (Elsewhere both are the same
// bytes.)
inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace wisp
