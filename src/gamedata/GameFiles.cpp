/*
 * Tries the exact name first and scans the folder only when that fails. The scan keeps the
 * smallest matching name because directories are listed in no specified order.
 */
#include "gamedata/GameFiles.h"

#include <algorithm>
#include <string>

namespace wisp {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

} // namespace

std::filesystem::path resolveGameFile(const std::filesystem::path& folder, std::string_view name) {
    std::filesystem::path exact = folder / name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // an entry.
    if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) {
        return exact;
    }
    std::string best;
    // A folder that cannot be opened sets `ec`, the loop is skipped and the exact path is
    // returned.
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) {
            best = entry;
        }
    }
    return best.empty() ? exact : folder / best;
}

} // namespace wisp
