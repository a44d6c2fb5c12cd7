#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace wisp {

// A bitmap font: where each character's glyph sits in its font sheet.
//
// The description file is text, lines ended by LF or CR LF. The first line is
// "H:n0:n1:n2[:...]": the glyph height, then the number of glyphs in each row of the
// sheet. Each following line describes one glyph, in row order: its character, then its
// width as one decimal digit; the rest of the line is ignored. The character may be written
// in UTF-8 (a letter of Latin-1 such as "ü"); a byte that is no UTF-8 stands for itself. Rows start one pixel
// below the previous row's glyphs, glyphs one pixel right of the previous glyph.
class OmfFont {
public:
    struct Glyph {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        bool operator==(const Glyph&) const = default;
    };

    // A font description is a few kilobytes; longer files are refused.
    static constexpr size_t maxFileSize = 1024 * 1024;

    // Throws std::runtime_error when the file cannot be read (also when it is longer than
    // maxFileSize) or a number in it is not one. A header of fewer than four fields gives a
    // font without glyphs.
    explicit OmfFont(const std::filesystem::path& fontMap);

    // The glyph of `character`, or the space glyph when it has none. A font without a
    // space glyph answers an empty glyph (0, 0, 0, 0), which draws nothing.
    Glyph getGlyph(char32_t character) const;

    // What draws `character`: its own glyph; for a letter the font lacks, the glyphs of its
    // plain form (u for ü, s s for ß), for an arrow its direction's letter (U for ↑); else
    // the space glyph.
    struct GlyphRun {
        std::array<char32_t, 2> characters{};
        std::array<Glyph, 2> glyphs{};
        size_t count = 0;
    };
    GlyphRun glyphsFor(char32_t character) const;

    const std::unordered_map<char32_t, Glyph>& glyphMap() const { return glyphMap_; }

private:
    std::unordered_map<char32_t, Glyph> glyphMap_;
};

// Lays out and measures text in an OmfFont; a subclass draws the single glyphs.
class OmfFontRenderer {
public:
    virtual ~OmfFontRenderer() = default;

    virtual const OmfFont& font() const = 0;
    virtual float scale() const = 0;
    // Draws one glyph with its top-left corner at window position (x, y).
    virtual void drawCharacter(const OmfFont::Glyph& glyph, char32_t character, int x, int y,
                               float scale) = 0;

    // (width, height) in window pixels: the widest line, and the line count times the
    // height of "0" plus one. Lines break at LF, CR LF or CR; a break at the very end
    // starts no further line, and an empty text is one empty line.
    std::pair<int, int> getTextDimensions(std::string_view message) const;

    // `message` is UTF-8 (a byte that is no UTF-8 reads as the Latin-1 letter of its value).
    // Draws `message` with its first line's top at y. A line feed returns the pen to x
    // one line lower and is then drawn like any character without a glyph (as a space).
    // With `reverse` the characters run leftwards from x in string order.
    void drawText(std::string_view message, int x, int y, bool reverse);
};

// Copies palette entry fromIndices[i] over entry toIndices[i] in `data` (three bytes per
// entry), pair by pair in order, as far as the shorter list goes. Throws
// std::out_of_range when an entry lies outside `data`; nothing is changed then.
void copyPalette(std::span<uint8_t> data, std::span<const int> fromIndices, std::span<const int> toIndices);

} // namespace wisp
