#include "dosbox/DosBoxPlacement.h"

#include "platform/Bytes.h"
#include "platform/PathText.h"
#include "platform/PlainText.h"
#include "settings/WispConf.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace wisp {

namespace {

// Between the two windows, so that their frames do not touch.
constexpr int gap = 8;
// A frame of a usual window manager: title bar and borders.
constexpr int frameWidth = 2 * 4;
constexpr int frameHeight = 30 + 4;

std::string lowerCase(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) {
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

// The value `text` gives the setting `name` (case aside) at the start of a line, blanks
// around it taken off; nothing when no line sets it.
std::optional<std::string> optionValue(const std::string& text, std::string_view name) {
    const std::string lower = lowerCase(text);
    for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        size_t start = at;
        while (start > 0 && (lower[start - 1] == ' ' || lower[start - 1] == '\t')) {
            --start;
        }
        if (start != 0 && lower[start - 1] != '\n' && lower[start - 1] != '\r') {
            continue;
        }
        size_t after = at + name.size();
        while (after < lower.size() && (lower[after] == ' ' || lower[after] == '\t')) {
            ++after;
        }
        if (after < lower.size() && lower[after] != '=') {
            // Another setting whose name starts the same.
            continue;
        }
        const size_t end = std::min(lower.find_first_of("\r\n", after), lower.size());
        std::string value = after < end ? lower.substr(after + 1, end - after - 1) : std::string();
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t") + 1);
        return value;
    }
    return std::nullopt;
}

} // namespace

ScreenArea expectedDosBoxWindow(const EmulatorProfile& emulator) {
    return {0, 0, emulator.windowWidth + frameWidth, emulator.windowHeight + frameHeight};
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

std::optional<SharedDesktop> shareDesktop(const WindowPlace& wisp, const ScreenArea& size, int pictureWidth,
                                          int pictureHeight) {
    const ScreenArea& screen = wisp.usable;
    // The frame around the drawable area: none known, none counted.
    const bool areaKnown = wisp.area.width > 0 && wisp.area.height > 0;
    const int borderWidth = areaKnown ? wisp.frame.width - wisp.area.width : 0;
    const int borderHeight = areaKnown ? wisp.frame.height - wisp.area.height : 0;
    const int areaWidth = areaKnown ? wisp.area.width : wisp.frame.width;
    const int areaHeight = areaKnown ? wisp.area.height : wisp.frame.height;
    if (pictureWidth <= 0 || pictureHeight <= 0 || size.height > screen.height) {
        return std::nullopt;
    }
    const int widthLeft = screen.width - gap - size.width - borderWidth;
    const int heightLeft = screen.height - borderHeight;
    int scale = std::min(widthLeft / pictureWidth, heightLeft / pictureHeight);
    // Never larger than the player made it, yet at least the picture itself.
    scale = std::min(scale, std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight)));
    if (widthLeft < pictureWidth || heightLeft < pictureHeight || scale < 1) {
        return std::nullopt;
    }
    SharedDesktop shared;
    shared.frame.width = scale * pictureWidth + borderWidth;
    shared.frame.height = scale * pictureHeight + borderHeight;
    const int total = shared.frame.width + gap + size.width;
    shared.frame.x = screen.x + (screen.width - total) / 2;
    const int tallest = std::max(shared.frame.height, size.height);
    shared.frame.y = screen.y + (screen.height - tallest) / 2;
    shared.beside = {shared.frame.x + shared.frame.width + gap, shared.frame.y};
    return shared;
}

DosBoxPlacement placeDosBox(const std::optional<WindowPlace>& wisp, const EmulatorProfile& emulator,
                            const PlayerPlacement& player, int pictureWidth, int pictureHeight) {
    DosBoxPlacement placement;
    if (!wisp || player.inEnvironment || player.inOwnConfiguration) {
        return placement;
    }
    const ScreenArea size = expectedDosBoxWindow(emulator);
    auto position = positionBeside(*wisp, size);
    if (!position) {
        if (auto shared = shareDesktop(*wisp, size, pictureWidth, pictureHeight)) {
            placement.wispFrame = shared->frame;
            position = shared->beside;
        } else {
            placement.noRoom = true;
            return placement;
        }
    }
    if (emulator.system == HostSystem::WINDOWS && wisp->area.width > 0 && wisp->area.height > 0) {
        // SDL on Windows (1.2 and 2 alike) puts the window's drawable area at the place it is
        // given and the frame around it: the frame's corner would stand a border to the left
        // and a title bar higher, its title off a screen whose top it reaches. Windows draws
        // both frames alike, so Wisp's own tells the offset.
        position->first += wisp->area.x - wisp->frame.x;
        position->second += wisp->area.y - wisp->frame.y;
    }
    switch (emulator.windowPositionBy) {
    case WindowPositionBy::CONFIGURATION:
        placement.windowPosition = position;
        break;
    case WindowPositionBy::ENVIRONMENT:
        // SDL 1.2 reads it when it opens its window.
        placement.environment.push_back("SDL_VIDEO_WINDOW_POS=" + std::to_string(position->first) + "," +
                                        std::to_string(position->second));
        break;
    }
    return placement;
}

PlayerPlacement playerPlacement(const std::string& customConf, bool userConf,
                                const EmulatorProfile& emulator) {
    PlayerPlacement player;
    player.inEnvironment =
        std::getenv("SDL_VIDEO_WINDOW_POS") != nullptr || std::getenv("SDL_VIDEO_CENTERED") != nullptr;
    // An emulator that reads its own configuration first: Wisp's could not tell what it says.
    player.inOwnConfiguration = userConf && emulator.readsPrimaryConfiguration;
    if (!isBlank(customConf)) {
        try {
            // A DOSBox configuration is a few kilobytes.
            const std::string text = readTextFile(pathFromUtf8(customConf), 1024 * 1024);
            // Every family's name for the place counts: a configuration may be kept from another.
            for (const EmulatorProfile& profile : allEmulatorProfiles()) {
                if (!profile.config.windowPosition.empty() &&
                    optionValue(text, profile.config.windowPosition)) {
                    player.inOwnConfiguration = true;
                }
            }
            if (optionValue(text, "windowposition") || optionValue(text, "fullscreen") == "true") {
                player.inOwnConfiguration = true;
            }
        } catch (const std::exception&) {
            // A file that cannot be read is left out of the start anyway.
        }
    }
    return player;
}

} // namespace wisp
