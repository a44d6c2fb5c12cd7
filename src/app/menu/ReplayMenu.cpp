/*
 * Lists the replay files of the game folder, shows the details of the highlighted one and starts
 * playback. The constructor fills replays_ through loadReplays, and list_ holds the selection as
 * an index into that vector, so the two have to be reset together. Both select and randomReplay
 * end in play, which starts a replay only when playablePath gives a name. render asks the same
 * function which lines to draw red, so a red line is one that play ignores.
 */
#include "app/menu/ReplayMenu.h"
#include "platform/PathText.h"

#include "app/menu/MenuContext.h"
#include "platform/LocalTime.h"
#include "platform/PlainText.h"
#include "ui/MenuFonts.h"
#include "ui/WispWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace wisp {

namespace {

// Looks at the last four bytes only, so a bare ".rec" passes too; isDosReplayName checks the part
// before the dot itself.
bool endsWithRec(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext = name.substr(name.size() - 4);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".rec";
}

// Written as ASCII ranges, so the locale has no say and the bytes of an accented letter are
// refused.
bool isDosNameChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("_-!#$()@{}~").find(c) != std::string_view::npos;
}

// Whether two folder paths name the same folder, written the same way (a trailing separator
// or a "." element makes no difference).
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Appending an empty element gives both paths a trailing separator before normalizing, so
    // "/games/omf" and "/games/omf/." both become "/games/omf/". The disk is not consulted: a link
    // to the same folder counts as a different one.
    return (a / "").lexically_normal() == (b / "").lexically_normal();
}

std::string onOff(bool on) {
    return on ? "On" : "Off";
}

} // namespace

bool isDosReplayName(std::string_view name) {
    size_t dot = name.find('.');
    // The index of the first dot is also the length of the name before it, hence 1 to 8. The size
    // test leaves room for the dot and three characters: "FIGHT1.REC" gives 10 - 6 = 4, while
    // "A.B.REC" gives 7 - 1 = 6 and fails.
    if (dot == std::string_view::npos || dot == 0 || dot > 8 || name.size() - dot != 4) {
        return false;
    }
    for (size_t i = 0; i < dot; ++i) {
        if (!isDosNameChar(name[i])) {
            return false;
        }
    }
    return endsWithRec(std::string(name));
}

std::string replayTimeText(int64_t timestamp) {
    // Split into whole seconds and milliseconds, rounding towards the past for times
    // before 1970.
    int64_t seconds = timestamp / 1000;
    int64_t millis = timestamp % 1000;
    // Division truncates towards zero, so -1 gives 0 seconds and -1 milliseconds; this turns it
    // into -1 seconds and 999 milliseconds.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    const std::optional<std::tm> local = localTime(static_cast<std::time_t>(seconds));
    if (!local) {
        return "Unknown date";
    }
    const std::tm& tm = *local;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min);
    // A failed snprintf returns a negative number, which becomes an empty text here. Five numbers
    // of at most 11 characters and four separators need 59 bytes, so n stays inside the buffer.
    std::string result(text, static_cast<size_t>(std::max(n, 0)));
    // Milliseconds alone also bring in the seconds, so a time reads 09:05:00.250 and not
    // 09:05.250.
    if (tm.tm_sec != 0 || millis != 0) {
        std::snprintf(text, sizeof text, ":%02d", tm.tm_sec);
        result += text;
    }
    if (millis != 0) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(millis));
        result += text;
    }
    return result;
}

ReplayMenu::ReplayMenu(MenuContext& parts) : WispMenu(parts), random_(std::random_device{}()) {
    const std::string& omfPath = parts.conf.omfPath();
    if (!isBlank(omfPath)) {
        loadReplays(pathFromUtf8(omfPath));
    }
}

void ReplayMenu::loadReplays(const std::filesystem::path& folder) {
    // The old selection could lie past the end of the new list, so it goes along with the old
    // replays.
    list_.reset();
    replays_.clear();
    if (isBlank(folder.string())) {
        return;
    }

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened skips the loop instead of throwing, and
    // an error on the way ends it with the files found so far.
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Kept apart from ec, so that one entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !endsWithRec(it->path().filename().string())) {
            continue;
        }
        files.push_back(it->path());
    }
    // Directory iteration has no fixed order. Comparing native() goes by character code, so
    // "Z.REC" comes before "a.rec".
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.native() < b.native(); });

    for (const auto& file : files) {
        try {
            replays_.push_back(Replay::loadSummary(file));
        } catch (const std::exception&) {
            // Not a replay the game wrote (or not readable): leave it out.
        }
    }
}

std::optional<std::string> ReplayMenu::playablePath(const Replay& replay) const {
    // The game folder is read from the settings at each call, so replays listed from a former
    // folder stop being playable as soon as the setting changes.
    const std::string& omfPath = parts.conf.omfPath();
    if (!replay.problem().empty() || isBlank(omfPath) ||
        !sameFolder(replay.path().parent_path(), pathFromUtf8(omfPath))) {
        return std::nullopt;
    }
    std::string name = replay.path().filename().string();
    if (!isDosReplayName(name)) {
        return std::nullopt;
    }
    return name;
}

void ReplayMenu::play(const Replay& replay) {
    if (auto path = playablePath(replay)) {
        parts.games.startReplay(*path);
    }
}

void ReplayMenu::select() {
    if (list_.selected() < 0 || static_cast<size_t>(list_.selected()) >= replays_.size()) {
        return;
    }
    play(replays_[static_cast<size_t>(list_.selected())]);
}

bool ReplayMenu::hasPlayableReplay() const {
    return std::any_of(replays_.begin(), replays_.end(),
                       [this](const Replay& replay) { return playablePath(replay).has_value(); });
}

void ReplayMenu::randomReplay() {
    std::vector<size_t> playable;
    // Indices are collected first so that each playable replay has the same chance.
    for (size_t i = 0; i < replays_.size(); ++i) {
        if (playablePath(replays_[i])) {
            playable.push_back(i);
        }
    }
    if (playable.empty()) {
        return;
    }
    // The range includes both ends, hence size() - 1, which would wrap around for an empty vector
    // without the return above.
    std::uniform_int_distribution<size_t> pick(0, playable.size() - 1);
    play(replays_[playable[pick(random_)]]);
}

void ReplayMenu::render(WispWindow& window, int frame) {
    // Returning early also keeps the details further down from indexing an empty vector.
    if (replays_.empty()) {
        // An empty tab would look broken: say why it is empty and how it fills.
        renderText(window, "No replays yet", MenuList::lineX, MenuList::firstLineY, false, frame);
        showHint(window, std::string(parts.conf.saveReplays() ? noReplaysSaving : noReplaysNotSaving),
                 parts.fonts.smallFontGray);
        return;
    }
    list_.draw(static_cast<int>(replays_.size()), [&](int index, int y, bool highlighted) {
        const Replay& replay = replays_[static_cast<size_t>(index)];
        // The index is passed as the row, which is what pointAt later receives for this line.
        renderText(window, replayTimeText(replay.timestamp()), MenuList::lineX, y, highlighted, frame,
                   !playablePath(replay).has_value(), index);
    });

    const Replay& replay = replays_[static_cast<size_t>(list_.selected())];
    const MenuFonts& fonts = parts.fonts;
    const int sand = fonts.smallFontSand;
    const int yellow = fonts.smallFontYellow;
    const int x = hintCoordX;
    const int y = hintCoordY;
    // The details take three lines, 16 screen pixels apart: y is 302, y2 is 318, and the red note
    // stands at 334.
    const int y2 = hintCoordY + 16;

    std::string matchup = replay.p1Name() + "/" + std::string(replay.p1Har()) + " vs. " + replay.p2Name() +
                          "/" + std::string(replay.p2Har());
    showHint(window, matchup, sand, y);
    // A replay without events has no last frame to show.
    std::string lastFrame = "Last frame - " + (replay.eventCount() == 0 ? std::string("none")
                                                                        : std::to_string(replay.lastTick()));
    window.showText(reversedText(lastFrame), yellow, 612, y, TextAlignment::RIGHT);
    showHint(window, "Rounds -", sand, y2);
    window.showText(std::string(replay.getRounds()), yellow, x + 70, y2);
    window.showText("Hazards -", sand, x + 166, y2);
    window.showText(onOff(replay.hazards()), yellow, x + 238, y2);
    window.showText("Hyper -", sand, x + 276, y2);
    window.showText(onOff(replay.hyperMode()), yellow, x + 332, y2);
    window.showText("Rehit -", sand, x + 374, y2);
    window.showText(onOff(replay.rehit()), yellow, x + 428, y2);
    window.showText(std::string(replay.stage()), yellow, x + 472, y2);

    // There is room for one note: a problem in the file itself comes first, then the missing
    // setup, then a name or folder that playablePath refuses.
    if (!replay.problem().empty()) {
        showHint(window, replay.problem(), fonts.smallFontRed, hintCoordY + 32);
    } else if (parts.setupFile.omfConfig() == nullptr) {
        showHint(window, std::string(noSetupNote), fonts.smallFontRed, hintCoordY + 32);
    } else if (!playablePath(replay)) {
        showHint(window, std::string(unplayableNote), fonts.smallFontRed, hintCoordY + 32);
    }
}

} // namespace wisp
