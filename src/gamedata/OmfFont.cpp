/*
 * Loads a font map, a text file listing characters and their widths, and uses it to measure and
 * draw messages. The OmfFont constructor derives each glyph's place on the font sheet from the row
 * order and the widths before it. getTextDimensions and drawText both resolve characters through
 * glyphsFor, so they agree on the substitutes for missing ones. copyPalette stands apart and
 * changes a palette in place.
 */
#include "gamedata/OmfFont.h"

#include "platform/Bytes.h"
#include "platform/PlainText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp {

namespace {

// Splits at LF, CR LF or CR. A break at the very end starts no further line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        // CR LF is one break. Counted as two, it would add an empty line, and in a font map that
        // line would use up one glyph of its row's count.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') {
            ++start;
        }
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    const char* blanks = " \t";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

int32_t parseCount(std::string_view field, const char* what, const std::filesystem::path& path) {
    std::string_view digits = trim(field);
    // std::from_chars accepts no plus sign, so one is removed. "+-5" then reads as -5 and is
    // refused as negative.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing has to reach the end of the field, or "12x" would pass as 12. A number too large for
    // int32_t is reported through `error`.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw std::runtime_error("Invalid " + std::string(what) + " \"" + std::string(field) + "\" in " +
                                 path.string());
    }
    if (value < 0) {
        throw std::runtime_error("Negative " + std::string(what) + " \"" + std::string(field) + "\" in " +
                                 path.string());
    }
    return value;
}

// Sheet coordinates must stay within what a picture can hold.
constexpr int64_t maximumCoordinate = 0x10000;

// Truncates toward zero like a cast, but saturates instead of overflowing.
int toInt(double value) {
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // The negated comparison also catches NaN, which compares false with everything and must not
    // reach the cast.
    if (!(value > lowest)) {
        return std::numeric_limits<int>::min();
    }
    if (!(value < highest)) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

} // namespace

OmfFont::OmfFont(const std::filesystem::path& fontMap) {
    std::string text = readTextFile(fontMap, maxFileSize);
    std::string_view content = text;
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3); // byte order mark of an editor's UTF-8
    }
    // The lines and the header fields are views into `text`, which therefore has to stay alive and
    // unchanged while they are used.
    const std::vector<std::string_view> lines = splitLines(content);
    if (lines.empty()) {
        return;
    }

    std::vector<std::string_view> fields;
    std::string_view header = lines.front();
    for (size_t start = 0;;) {
        size_t colon = header.find(':', start);
        fields.push_back(header.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    // "8:30:30:30:" has a stray colon at its end, not a fifth row.
    while (!fields.empty() && trim(fields.back()).empty()) {
        fields.pop_back();
    }
    // A height and three row counts are the minimum. With less the font stays empty without an
    // error, and getGlyph returns a default Glyph.
    if (fields.size() < 4) {
        return;
    }

    const int64_t height = parseCount(fields[0], "glyph height", fontMap);
    if (height > maximumCoordinate) {
        throw std::runtime_error("Glyph height " + std::to_string(height) + " too large in " +
                                 fontMap.string());
    }
    size_t next = 1;
    for (size_t row = 0; row + 1 < fields.size(); ++row) {
        // One pixel lies above the first row and between rows: with height 8 the rows start at y
        // 1, 10 and 19.
        const int64_t y = (height + 1) * static_cast<int64_t>(row) + 1;
        const int32_t count = parseCount(fields[row + 1], "glyph count", fontMap);
        int64_t cursor = 0;
        // `next` runs on from row to row, so the counts in the header decide which lines belong to
        // which row.
        for (int32_t i = 0; i < count; ++i, ++next) {
            if (next >= lines.size()) {
                break; // the file ends early: the glyphs read so far make the font
            }
            std::string_view line = lines[next];
            size_t widthAt = 0;
            // nextCodePoint moves `widthAt` past the character, so in "A5" it then points at the
            // 5.
            const char32_t character = line.empty() ? U'\0' : nextCodePoint(line, widthAt);
            if (widthAt >= line.size()) {
                // A line without a width, an empty one included, counts towards its row but takes
                // no room on the sheet.
                continue;
            }
            // One digit is read and anything after it is ignored, so widths run from 0 to 9.
            const char digit = line[widthAt];
            if (digit < '0' || digit > '9') {
                throw std::runtime_error("Invalid glyph width \"" + std::string(line) + "\" in " +
                                         fontMap.string());
            }
            const int64_t w = digit - '0';
            // One pixel precedes each glyph: widths 5 and 3 at the start of a row put the glyphs
            // at x 1 and 7.
            cursor += 1;
            // Tested in 64 bits before the casts below narrow the values.
            if (y > maximumCoordinate || cursor > maximumCoordinate) {
                throw std::runtime_error("Glyph outside any font sheet in " + fontMap.string());
            }
            // A character listed twice keeps its last position.
            glyphMap_[character] = Glyph{static_cast<int32_t>(cursor), static_cast<int32_t>(y),
                                         static_cast<int32_t>(w), static_cast<int32_t>(height)};
            cursor += w;
        }
    }
}

OmfFont::Glyph OmfFont::getGlyph(char32_t character) const {
    auto it = glyphMap_.find(character);
    if (it != glyphMap_.end()) {
        return it->second;
    }
    // A missing character takes the space's glyph, or an all-zero one when the font has no space
    // either.
    it = glyphMap_.find(U' ');
    return it != glyphMap_.end() ? it->second : Glyph{};
}

namespace {

// What a font without `character` draws instead: the direction's letter for an arrow (a
// player's own font may lack the arrows of the training panel), else the plain form.
std::string_view drawnForm(char32_t character) {
    switch (character) {
    case U'\u2190':
        return "L";
    case U'\u2191':
        return "U";
    case U'\u2192':
        return "R";
    case U'\u2193':
        return "D";
    default:
        return plainForm(character);
    }
}

} // namespace

OmfFont::GlyphRun OmfFont::glyphsFor(char32_t character) const {
    GlyphRun run;
    if (glyphMap_.find(character) == glyphMap_.end()) {
        std::string_view plain = drawnForm(character);
        // The plain form must fit the run's fixed array. One that is just the character itself
        // brings nothing new and goes on to getGlyph's fallback.
        if (!plain.empty() && plain.size() <= run.glyphs.size() &&
            !(plain.size() == 1 && static_cast<char32_t>(plain[0]) == character)) {
            for (char c : plain) {
                run.characters[run.count] = static_cast<char32_t>(c);
                run.glyphs[run.count] = getGlyph(static_cast<char32_t>(c));
                ++run.count;
            }
            return run;
        }
        // A letter of another script (a Cyrillic folder name) would draw as a blank and a
        // line of them would look empty: a question mark shows that something is there.
        if (plain.empty() && character >= 0x80 && glyphMap_.contains(U'?')) {
            run.characters[0] = U'?';
            run.glyphs[0] = glyphMap_.at(U'?');
            run.count = 1;
            return run;
        }
    }
    run.characters[0] = character;
    run.glyphs[0] = getGlyph(character);
    run.count = 1;
    return run;
}

std::pair<int, int> OmfFontRenderer::getTextDimensions(std::string_view message) const {
    const OmfFont& f = font();
    std::vector<std::string_view> lines = splitLines(message);
    if (lines.empty()) {
        // An empty message still measures one line high.
        lines.emplace_back();
    }
    // The glyphs of a map share one height, so '0' can speak for them; the extra 1 is the gap
    // below a line.
    const int64_t lineHeight = static_cast<int64_t>(f.getGlyph('0').h) + 1;
    int64_t width = 0;
    for (std::string_view line : lines) {
        int64_t lineWidth = 0;
        for (size_t pos = 0; pos < line.size();) {
            const OmfFont::GlyphRun run = f.glyphsFor(nextCodePoint(line, pos));
            for (size_t i = 0; i < run.count; ++i) {
                lineWidth += run.glyphs[i].w;
            }
        }
        width = std::max(width, lineWidth);
    }
    const int64_t height = lineHeight * static_cast<int64_t>(lines.size());
    const float s = scale();
    // The total is scaled once, while drawText truncates each advance: at scale 1.5 two glyphs of
    // width 5 measure 15 but advance by 7 each.
    return {toInt(static_cast<float>(width) * s), toInt(static_cast<float>(height) * s)};
}

void OmfFontRenderer::drawText(std::string_view message, int x, int y, bool reverse) {
    const OmfFont& f = font();
    const float s = scale();
    int xPosition = x;
    int yPosition = y;
    for (size_t pos = 0; pos < message.size();) {
        const char32_t c = nextCodePoint(message, pos);
        const OmfFont::GlyphRun run = f.glyphsFor(c);
        // Returns to the starting x and moves down by the scaled line height: height 8 at scale 2
        // gives 18.
        if (c == U'\n') {
            xPosition = x;
            yPosition =
                toInt(yPosition + static_cast<double>(toInt(static_cast<float>(run.glyphs[0].h + 1) * s)));
        }
        // A plain form of two letters reads in its own order also in reversed text.
        for (size_t k = 0; k < run.count; ++k) {
            const size_t i = reverse ? run.count - 1 - k : k;
            const OmfFont::Glyph& glyph = run.glyphs[i];
            const int advance = toInt(static_cast<float>(glyph.w) * s);
            // Reversed text grows leftward, so the position moves before drawing and `x` is the
            // right edge of the first glyph. The sums are made in double so that toInt can
            // saturate them instead of letting an int overflow.
            if (reverse) {
                xPosition = toInt(static_cast<double>(xPosition) - advance);
                drawCharacter(glyph, run.characters[i], xPosition, yPosition, s);
            } else {
                drawCharacter(glyph, run.characters[i], xPosition, yPosition, s);
                xPosition = toInt(static_cast<double>(xPosition) + advance);
            }
        }
    }
}

void copyPalette(std::span<uint8_t> data, std::span<const int> fromIndices, std::span<const int> toIndices) {
    // Surplus indices in the longer list are ignored.
    const size_t pairs = std::min(fromIndices.size(), toIndices.size());
    const size_t entries = data.size() / 3;
    // All pairs are checked before the first copy, so a bad index throws with the palette
    // unchanged.
    for (size_t i = 0; i < pairs; ++i) {
        for (int index : {fromIndices[i], toIndices[i]}) {
            if (index < 0 || static_cast<size_t>(index) >= entries) {
                throw std::out_of_range("Palette entry " + std::to_string(index) + " outside a palette of " +
                                        std::to_string(entries) + " entries");
            }
        }
    }
    // The copies take effect in order, so a later pair sees earlier changes: 1 to 2 followed by 2
    // to 3 puts entry 1 in both.
    for (size_t i = 0; i < pairs; ++i) {
        const size_t from = 3 * static_cast<size_t>(fromIndices[i]);
        const size_t to = 3 * static_cast<size_t>(toIndices[i]);
        data[to] = data[from];
        data[to + 1] = data[from + 1];
        data[to + 2] = data[from + 2];
    }
}

} // namespace wisp
