/*
 * Builds input bindings and a path converter for the DOSBox tests without a real keyboard, pad or
 * drive. Each helper fills a whole InputBinding in positional order: keyboard bindings hold -1
 * where pad bindings hold their controller and their button, axis or hat number. The converter is
 * pure computation plus a map lookup, so its answers depend on nothing outside the test.
 */
#pragma once

#include "platform/NarrowPaths.h"
#include "settings/InputBinding.h"

#include <map>
#include <optional>
#include <string>

namespace wisp::test {

inline InputBinding keyBinding(int32_t sdlKey, const char* name) {
    return InputBinding{ControlType::KEY, -1, sdlKey, std::string(name), -1, 0};
}

inline InputBinding padButton(int32_t controller, int32_t button) {
    return InputBinding{ControlType::BUTTON,
                        controller,
                        0,
                        "Pad " + std::to_string(controller) + " Button " + std::to_string(button),
                        button,
                        1};
}

inline InputBinding padAxis(int32_t controller, int32_t axis, int32_t direction) {
    return InputBinding{ControlType::AXIS, controller, 0, "Pad Axis", axis, direction};
}

inline InputBinding padHat(int32_t controller, int32_t hat, int32_t position) {
    return InputBinding{ControlType::HAT, controller, 0, "Pad Hat", hat, position};
}

// A system whose narrow code page is Latin-1 (every character up to U+00FF, one byte each)
// and whose drive keeps the short names listed.
class Latin1Paths : public NarrowPaths {
public:
    explicit Latin1Paths(std::map<std::string, std::string> shortNames = {})
        : shortNames_(std::move(shortNames)) {}

    // Turns UTF-8 into one byte per character and gives up on the whole path at the first
    // character above U+00FF, so no partial result is returned. A lead byte at the very end of the
    // text is refused too.
    std::optional<std::string> narrow(const std::string& path) const override {
        std::string out;
        for (size_t i = 0; i < path.size(); ++i) {
            auto c = static_cast<unsigned char>(path[i]);
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < path.size()) {
                // The lead byte supplies the top two bits and the next byte the lower six: 0xC3
                // 0xB6 gives 0xC0 | 0x36 = 0xF6. The ++i consumes the second byte, so the loop
                // does not read it again as a character.
                out.push_back(
                    static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(path[++i]) & 0x3F)));
            } else {
                return std::nullopt;
            }
        }
        return out;
    }
    std::optional<std::string> shortName(const std::string& path) const override {
        auto found = shortNames_.find(path);
        return found == shortNames_.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, std::string> shortNames_;
};

} // namespace wisp::test
