#include "app/DosBoxPlacement.h"

#include "platform/Bytes.h"
#include "platform/PathText.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <cstdlib>

namespace wisp {

namespace {

// Between the two windows, so that their frames do not touch.
constexpr int gap = 8;
// A frame of a usual window manager: title bar and borders.
constexpr int frameWidth = 2 * 4;
constexpr int frameHeight = 30 + 4;

// Whether `text` names the setting `name` (case aside), at the start of a line.
bool setsOption(const std::string& text, std::string_view name) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) {
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        size_t start = at;
        while (start > 0 && (lower[start - 1] == ' ' || lower[start - 1] == '\t')) {
            --start;
        }
        if (start == 0 || lower[start - 1] == '\n' || lower[start - 1] == '\r') {
            return true;
        }
    }
    return false;
}

} // namespace

ScreenArea expectedDosBoxWindow(bool staging) {
    return {0, 0, 640 + frameWidth, (staging ? 480 : 400) + frameHeight};
}

std::optional<std::pair<int, int>> positionBeside(const WindowPlace& wisp, const ScreenArea& size) {
    const ScreenArea& screen = wisp.usable;
    const ScreenArea& frame = wisp.frame;
    if (size.height > screen.height) {
        return std::nullopt;
    }
    const int y = std::max(screen.y, std::min(frame.y, screen.y + screen.height - size.height));
    const int right = frame.x + frame.width + gap;
    if (right + size.width <= screen.x + screen.width) {
        return std::pair{right, y};
    }
    const int left = frame.x - gap - size.width;
    if (left >= screen.x) {
        return std::pair{left, y};
    }
    return std::nullopt;
}

DosBoxPlacement placeDosBox(const std::optional<WindowPlace>& wisp, bool staging,
                            const PlayerPlacement& player) {
    DosBoxPlacement placement;
    if (!wisp || player.inEnvironment || player.inOwnConfiguration) {
        return placement;
    }
    auto position = positionBeside(*wisp, expectedDosBoxWindow(staging));
    if (!position) {
        return placement;
    }
    if (staging) {
        placement.windowPosition = position;
    } else {
        // SDL 1.2 reads it when it opens its window.
        placement.environment.push_back("SDL_VIDEO_WINDOW_POS=" + std::to_string(position->first) + "," +
                                        std::to_string(position->second));
    }
    return placement;
}

PlayerPlacement playerPlacement(const std::string& customConf, bool userConf, bool staging) {
    PlayerPlacement player;
    player.inEnvironment =
        std::getenv("SDL_VIDEO_WINDOW_POS") != nullptr || std::getenv("SDL_VIDEO_CENTERED") != nullptr;
    // Staging reads its own configuration first; Wisp's could not tell what it says.
    player.inOwnConfiguration = userConf && staging;
    if (!isBlank(customConf)) {
        try {
            // A DOSBox configuration is a few kilobytes.
            player.inOwnConfiguration =
                player.inOwnConfiguration ||
                setsOption(readTextFile(pathFromUtf8(customConf), 1024 * 1024), "windowposition");
        } catch (const std::exception&) {
            // A file that cannot be read is left out of the start anyway.
        }
    }
    return player;
}

} // namespace wisp
