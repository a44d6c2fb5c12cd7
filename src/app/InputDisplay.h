#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace wisp {

// Each player's last game inputs for the live panel in training: the action as a symbol (an
// arrow for each direction, as UTF-8; P punch, K kick) and, once let go, for how many of the loop's
// frames it was held. An input still held shows "+" instead of a count, so that the panel
// changes only when an input does, not on every frame.
class InputDisplay {
public:
    static constexpr size_t shown = 8;

    // `action` is one of ControlMapping's six action names; others are ignored. A press of an
    // action already held is a repeat and is ignored.
    void note(int player, std::string_view action, bool up, int32_t frame);
    // Newest first, e.g. "P+  \u2191 12  \u2190 3" (up and left); empty before any input.
    std::string line(int player) const;
    void clear();

private:
    struct Entry {
        std::string_view symbol; // static text
        int32_t pressedFrame;
        std::optional<int32_t> releasedFrame;
    };
    std::array<std::deque<Entry>, 2> entries_;
};

} // namespace wisp
