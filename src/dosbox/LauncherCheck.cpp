/*
 * Judges a program first by its path, lowercased so that letter case does not matter, and opens
 * the file only when nothing in the path has decided.
 */
#include "dosbox/LauncherCheck.h"

#include "platform/PathText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>

namespace wisp {

bool looksLikeLauncher(const std::string& dosboxPath) {
    std::string lower = dosboxPath;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* mark : {"/snap/", "flatpak"}) {
        if (lower.find(mark) != std::string::npos) {
            return true;
        }
    }
    for (const char* ending : {".bat", ".cmd"}) {
        if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ending) == 0) {
            return true;
        }
    }
    std::ifstream file(pathFromUtf8(dosboxPath), std::ios::binary);
    std::array<char, 2> start{};
    // A file that cannot be opened or has fewer than two bytes fails the read and counts as no
    // launcher.
    return file.read(start.data(), start.size()) && start[0] == '#' && start[1] == '!';
}

} // namespace wisp
