/*
 * Looks for the game's program in a chosen folder and one level below it, and turns the result
 * into advice for the player. gameFolderAdvice() first rules out the cases with nothing to say,
 * then asks gameFolderBelow() for a better folder. Folders that cannot be listed count as not
 * holding the game, without an exception.
 */
#include "settings/GameFolderAdvice.h"

#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <system_error>

namespace wisp {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view gameProgram = "FILE0001.EXE";

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

bool holdsGameProgram(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A failed open or increment sets ec and ends the loop, so a missing folder gives false.
    // Because the name need only contain the text, "file0001.exe.old" matches too.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // The same test as the settings check: a name that contains it, in any case.
        if (upperAscii(utf8FromPath(it->path().filename())).find(gameProgram) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::optional<fs::path> gameFolderBelow(const fs::path& folder) {
    if (holdsGameProgram(folder)) {
        return std::nullopt;
    }
    std::vector<fs::path> inside;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the listing.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            inside.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting makes the choice the same on each run.
    std::sort(inside.begin(), inside.end());
    for (const fs::path& candidate : inside) {
        if (holdsGameProgram(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> gameFolderAdvice(const std::string& omfPath) {
    if (isBlank(omfPath)) {
        return {};
    }
    const fs::path folder = pathFromUtf8(omfPath);
    if (!isFolder(folder) || holdsGameProgram(folder)) {
        return {};
    }
    // If "Games" lacks the program but "Games/OMF" holds it, the advice names just "OMF".
    if (auto below = gameFolderBelow(folder)) {
        return {"No FILE0001.EXE in that folder, but in its folder \"" + utf8FromPath(below->filename()) +
                    "\":",
                "choose OMF location again, it opens there."};
    }
    return {"No FILE0001.EXE in that folder: choose the folder that holds the game."};
}

} // namespace wisp
