/*
 * Turns UTF-8 text into plain ASCII and checks or builds UTF-8. toPlainAscii drives the
 * conversion: nextCodePoint decodes one character and moves the position on, plainForm looks up
 * its ASCII spelling, and the first character without one ends the walk. There are two decoders
 * with different manners: nextCodePoint accepts malformed bytes and carries on, while isValidUtf8
 * rejects the whole text at the first one.
 */
#include "platform/PlainText.h"

#include <array>
#include <cstdint>

namespace wisp {

namespace {

// clang-format off
// U+00C0 to U+00FF.
constexpr std::array<std::string_view, 64> latin1Letters = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I", // C0
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss", // D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", // E0
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y", // F0
};

// U+0100 to U+017F (Latin Extended-A).
constexpr std::array<std::string_view, 128> latinExtendedA = {
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C",  "c",  "D", "d", // 100
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G",  "g",  "G", "g", // 110
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I",  "i",  "I", "i", // 120
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L", // 130
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O",  "o",  "O", "o", // 140
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s", // 150
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U",  "u",  "U", "u", // 160
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z",  "Z",  "z", "s", // 170
};
// clang-format on

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

// Needs `pos` below the text's size. A malformed or cut sequence yields its first byte as the code
// point and moves on by one, so a caller's loop always advances: a lone byte E9 at the end of the
// text comes back as U+00E9.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(pos);
    size_t length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (first < 0x80) {
        ++pos;
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2, value = first & 0x1F, lowest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, value = first & 0x0F, lowest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, value = first & 0x07, lowest = 0x10000;
    }
    if (length != 0 && pos + length <= text.size()) {
        bool wellFormed = true;
        for (size_t i = 1; i < length && wellFormed; ++i) {
            wellFormed = isContinuation(byte(pos + i));
            value = (value << 6) | (byte(pos + i) & 0x3F);
        }
        // `lowest` refuses overlong forms: C0 AF decodes to 0x2F, which is below 0x80. Surrogates
        // are refused too.
        if (wellFormed && value >= lowest && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
            pos += length;
            return value;
        }
    }
    ++pos;
    return first;
}

// Expects a valid code point, as nothing is checked here. U+00E9 takes the two-byte branch: 0xC0 |
// 3 and 0x80 | 0x29 give C3 A9.
std::string utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// An empty result means no plain form, as for control characters (tab and newline among them) and
// the empty table entries at U+00D7 and U+00F7. The views point into static storage, so they
// outlive the call.
std::string_view plainForm(char32_t c) {
    static constexpr std::string_view printable =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    if (c >= 0x20 && c < 0x7F) {
        return printable.substr(c - 0x20, 1);
    }
    if (c == 0xA0) {
        return " ";
    }
    if (c >= 0xC0 && c <= 0xFF) {
        return latin1Letters[c - 0xC0];
    }
    if (c >= 0x100 && c <= 0x17F) {
        return latinExtendedA[c - 0x100];
    }
    return {};
}

PlainText toPlainAscii(std::string_view utf8) {
    PlainText result;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t c = nextCodePoint(utf8, pos);
        std::string_view plain = plainForm(c);
        // `text` keeps what was converted so far, and `missing` gets the original bytes of this
        // one character: "a€b" leaves "a" and "€".
        if (plain.empty()) {
            result.missing = std::string(utf8.substr(start, pos - start));
            return result;
        }
        result.text += plain;
    }
    return result;
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t minimum = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            minimum = 0x80;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            minimum = 0x800;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            minimum = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The lead byte alone does not settle these: E0 80 80 gives 0, ED A0 80 gives the
        // surrogate D800, and F4 90 80 80 gives 0x110000.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Empty text counts as blank; a no-break space does not, since only ASCII white space is looked
// for.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

} // namespace wisp
