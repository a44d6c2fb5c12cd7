/*
 * Judges by file type and extension whether a path names a program.
 */
#include "platform/FileAccess.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace wisp {

// Windows runs programs by their name's ending.
bool isExecutableFile(const std::filesystem::path& path) {
    // With an error code, a path that cannot be looked up gives false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return false;
    }
    // Lowered before comparing, so that "SETUP.EXE" matches too.
    std::wstring ending = path.extension().wstring();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return ending == L".exe" || ending == L".com" || ending == L".bat" || ending == L".cmd";
}

} // namespace wisp
