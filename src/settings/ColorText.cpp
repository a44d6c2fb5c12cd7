/*
 * Converts colours between bytes and hex text, and keeps a chosen black apart from the text that
 * marks a colour as unset.
 */
#include "settings/ColorText.h"

namespace wisp {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

std::string colorToString(std::span<const uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

// Only the first six characters count, so "000000FF" is unset too.
bool isUnsetColor(std::string_view text) {
    return text.size() >= unsetColor.size() && text.substr(0, unsetColor.size()) == unsetColor;
}

std::string chosenColor(std::span<const uint8_t> bytes) {
    std::string text = colorToString(bytes);
    // {0, 0, 0} would read back as unset, so it is kept as "010101"; {0, 0, 1} stays "000001".
    return isUnsetColor(text) ? std::string("010101") : text;
}

std::array<uint8_t, 3> stringToColor(std::string_view text) {
    std::array<uint8_t, 3> color{};
    if (text.size() < 6) {
        return color;
    }
    for (size_t i = 0; i < color.size(); ++i) {
        int high = hexDigit(text[2 * i]);
        int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            // One bad digit drops the parts already read: "FF80G0" gives black, not {255, 128, 0}.
            return {0, 0, 0};
        }
        color[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return color;
}

} // namespace wisp
