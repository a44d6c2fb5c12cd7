/*
 * Turns presses and releases into a short history for each player and formats it as one line of
 * text. note() puts a press at the front of the player's queue and later marks that same entry as
 * released; line() reads the queue from front to back.
 */
#include "app/InputDisplay.h"

#include <algorithm>

namespace wisp {

namespace {

// The arrows are drawn by the program's own fonts; a font without them draws U, D, L and R.
std::string_view symbolOf(std::string_view action) {
    if (action == "up") {
        return "\u2191";
    }
    if (action == "down") {
        return "\u2193";
    }
    if (action == "left") {
        return "\u2190";
    }
    if (action == "right") {
        return "\u2192";
    }
    if (action == "punch") {
        return "P";
    }
    if (action == "kick") {
        return "K";
    }
    return {};
}

} // namespace

void InputDisplay::note(int player, std::string_view action, bool up, int32_t frame) {
    std::string_view symbol = symbolOf(action);
    if (symbol.empty() || player < 0 || player > 1) {
        return;
    }
    std::deque<Entry>& entries = entries_[static_cast<size_t>(player)];
    // At most one entry per symbol is unreleased, since a repeated press adds nothing, so the
    // first match is the one to release.
    auto held = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.symbol == symbol && !e.releasedFrame; });
    if (up) {
        if (held != entries.end()) {
            held->releasedFrame = frame;
        }
        return;
    }
    if (held != entries.end()) {
        return;
    }
    entries.push_front({symbol, frame, std::nullopt});
    // The oldest entry goes even if still held; its later release then finds nothing and is
    // ignored.
    if (entries.size() > shown) {
        entries.pop_back();
    }
}

std::string InputDisplay::line(int player) const {
    std::string text;
    for (const Entry& e : entries_.at(static_cast<size_t>(player))) {
        if (!text.empty()) {
            text += "  ";
        }
        text += e.symbol;
        if (e.releasedFrame) {
            text += ' ';
            // Pressed at frame 100 and released at 112 gives 12; released within frame 100 it
            // still counts as 1.
            text += std::to_string(std::max(1, *e.releasedFrame - e.pressedFrame));
        } else {
            text += '+';
        }
    }
    return text;
}

void InputDisplay::clear() {
    for (auto& entries : entries_) {
        entries.clear();
    }
}

} // namespace wisp
