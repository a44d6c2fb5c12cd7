#include "app/InputDisplay.h"

#include <algorithm>

namespace wisp {

namespace {

char letterOf(std::string_view action) {
    if (action == "up") {
        return 'U';
    }
    if (action == "down") {
        return 'D';
    }
    if (action == "left") {
        return 'L';
    }
    if (action == "right") {
        return 'R';
    }
    if (action == "punch") {
        return 'P';
    }
    if (action == "kick") {
        return 'K';
    }
    return 0;
}

} // namespace

void InputDisplay::note(int player, std::string_view action, bool up, int32_t frame) {
    char letter = letterOf(action);
    if (letter == 0 || player < 0 || player > 1) {
        return;
    }
    std::deque<Entry>& entries = entries_[static_cast<size_t>(player)];
    auto held = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.letter == letter && !e.releasedFrame; });
    if (up) {
        if (held != entries.end()) {
            held->releasedFrame = frame;
        }
        return;
    }
    if (held != entries.end()) {
        return;
    }
    entries.push_front({letter, frame, std::nullopt});
    if (entries.size() > kShown) {
        entries.pop_back();
    }
}

std::string InputDisplay::line(int player) const {
    std::string text;
    for (const Entry& e : entries_.at(static_cast<size_t>(player))) {
        if (!text.empty()) {
            text += "  ";
        }
        text += e.letter;
        if (e.releasedFrame) {
            text += ' ';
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
