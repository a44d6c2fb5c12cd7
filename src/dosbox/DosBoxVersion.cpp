/*
 * Classifies a program by its output for a version query, and tells beforehand whether it can be
 * queried at all. The output is judged in a fixed order: how the program ended, then the first
 * non-blank line against each profile's prefix, and last a search for the name. A family is set
 * only with RECOGNISED; otherwise the field keeps its default and means nothing.
 */
#include "dosbox/DosBoxVersion.h"

#include "dosbox/LauncherCheck.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace wisp {

namespace {

constexpr std::string_view blanks = " \t\r\v\f";

// For "\r\n dosbox-staging, version 0.82.2\r\n" the first line holds only a blank and is skipped;
// the second is returned trimmed at both ends. The result points into `text`, which must outlive
// it.
std::string_view firstLineWithText(std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        size_t first = line.find_first_not_of(blanks);
        if (first != std::string_view::npos) {
            line.remove_prefix(first);
            return line.substr(0, line.find_last_not_of(blanks) + 1);
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return {};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// `line` starts with `prefix` and a version number follows it.
bool versionAfter(std::string_view line, std::string_view prefix) {
    // The strict size test keeps the index in range: a line of just the 15 characters "DOSBox
    // version " fails here.
    return line.size() > prefix.size() && line.substr(0, prefix.size()) == prefix &&
           isDigit(line[prefix.size()]);
}

// "dosbox" anywhere in `text`, in any letters.
bool namesDosBox(std::string_view text) {
    constexpr std::string_view name = "dosbox";
    auto sameLetter = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
    return std::search(text.begin(), text.end(), name.begin(), name.end(), sameLetter) != text.end();
}

} // namespace

VersionAnswer dosBoxKindFromVersion(const ProgramOutput& output) {
    if (!output.exitStatus || output.truncated) {
        return {DosBoxKind::UNKNOWN};
    }
    if (*output.exitStatus != 0) {
        return {DosBoxKind::NOT_DOS_BOX};
    }
    std::string_view line = firstLineWithText(output.text);
    for (const EmulatorProfile& profile : allEmulatorProfiles()) {
        if (versionAfter(line, profile.versionPrefix)) {
            return {DosBoxKind::RECOGNISED, profile.family};
        }
    }
    // The whole text is searched, so a name on a later line still gives UNKNOWN.
    return {namesDosBox(output.text) ? DosBoxKind::UNKNOWN : DosBoxKind::NOT_DOS_BOX};
}

bool canAskForVersion(const std::string& dosboxPath, bool windowsHost) {
    // Shorter paths skip this test, as size() - 4 would wrap around.
    if (!windowsHost && dosboxPath.size() >= 4) {
        std::string ending = dosboxPath.substr(dosboxPath.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ending == ".exe" || ending == ".bat" || ending == ".cmd") {
            return false;
        }
    }
    return !looksLikeLauncher(dosboxPath);
}

} // namespace wisp
