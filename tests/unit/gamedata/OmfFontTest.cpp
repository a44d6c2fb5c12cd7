/*
 * Covers the text format of a font, the drawing and measuring of text with it, and the copying of
 * palette entries. The fixture writes a font description to a temporary file and loads it; the
 * resulting glyph rectangles are compared directly or passed through a renderer that records its
 * draw calls. Positions in the font are unscaled, while those on the drawing side are multiplied
 * by the renderer's scale. Expected coordinates therefore depend on both the order of lines in the
 * description and the widths of the characters before.
 */
#include "gamedata/OmfFont.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wisp {
namespace {

using Glyph = OmfFont::Glyph;
using GlyphMap = std::map<char32_t, Glyph>;

class OmfFontTest : public ::testing::Test {
protected:
    // The counter gives every description its own file name, so a test can load several fonts
    // without overwriting an earlier one.
    std::filesystem::path write(const std::string& text) {
        std::filesystem::path p = dir_ / ("font" + std::to_string(files_++) + ".txt");
        test::writeText(p, text);
        return p;
    }
    OmfFont font(const std::string& text) { return OmfFont(write(text)); }

    // Copying into an ordered map makes the comparison independent of the order in which
    // glyphMap() yields its entries.
    static GlyphMap sorted(const OmfFont& f) { return GlyphMap(f.glyphMap().begin(), f.glyphMap().end()); }

    test::TempDir dir_;
    int files_ = 0;
};

TEST_F(OmfFontTest, PlacesGlyphsRowByRow) {
    // The header is the height followed by the number of glyph lines in the first, second and
    // third row. A glyph starts one pixel after the previous one ends, so B is at 1 + 5 + 1 = 7
    // and C at 7 + 3 + 1 = 11. A new row goes back to x 1 and moves down by the height plus one:
    // 1, 10, 19.
    const GlyphMap expected = {
        {'A', {1, 1, 5, 8}},  {'B', {7, 1, 3, 8}},  {'C', {11, 1, 1, 8}},
        {'D', {1, 10, 2, 8}}, {'E', {4, 10, 4, 8}}, {'F', {1, 19, 6, 8}},
    };
    const char* endings[] = {"\n", "\r\n"};
    for (const char* eol : endings) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        std::string text = std::string("8:3:2:1") + eol;
        // The width is the one digit straight after the character; the rest of the line is
        // ignored.
        for (const char* line : {"A5", "B3", "C1", "D2", "E4", "F6 anything after the width"}) {
            text += std::string(line) + eol;
        }
        EXPECT_EQ(sorted(font(text)), expected);
    }
}

TEST_F(OmfFontTest, LayoutEdgeCases) {
    struct Case {
        const char* name;
        std::string text;
        GlyphMap expected;
    };
    // A skipped line uses up one of its row's places but leaves the cursor alone: in 8:3:1:1 the
    // bare B is the second of three, yet C still starts at 7, right after A. Rows with a count of
    // zero still add height plus one, so with height 4 the third row begins at 1 + 5 + 5 = 11. A
    // repeated character moves the cursor twice, which puts the second A at 7 and B at 11.
    const Case cases[] = {
        {"three fields: no glyphs", "8:3:2\nA5\nB3\n", {}},
        {"empty file: no glyphs", "", {}},
        {"one-character line is skipped but counted",
         "8:3:1:1\nA5\nB\nC2\nD1\nE1\n",
         {{'A', {1, 1, 5, 8}}, {'C', {7, 1, 2, 8}}, {'D', {1, 10, 1, 8}}, {'E', {1, 19, 1, 8}}}},
        {"empty line is skipped but counted",
         "8:2:1:1\n\nA3\nB1\n",
         {{'A', {1, 1, 3, 8}}, {'B', {1, 10, 1, 8}}}},
        {"later line for a character wins, both move the cursor",
         "8:3:0:0\nA5\nA3\nB2\n",
         {{'A', {7, 1, 3, 8}}, {'B', {11, 1, 2, 8}}}},
        {"file ends early", "6:5:4:4\nA5\nB3", {{'A', {1, 1, 5, 6}}, {'B', {7, 1, 3, 6}}}},
        {"empty rows still advance y", "4:0:0:1\nA2\n", {{'A', {1, 11, 2, 4}}}},
        {"width zero", "8:2:0:0\nA0\nB1\n", {{'A', {1, 1, 0, 8}}, {'B', {2, 1, 1, 8}}}},
        {"colon and space glyphs", "8:2:0:0\n:2\n 3\n", {{':', {1, 1, 2, 8}}, {' ', {4, 1, 3, 8}}}},
        {"stray colon at the end of the header",
         "8:1:1:1:\nA5\nB3\nC1\n",
         {{'A', {1, 1, 5, 8}}, {'B', {1, 10, 3, 8}}, {'C', {1, 19, 1, 8}}}},
        {"byte order mark before the header",
         "\xEF\xBB\xBF"
         "8:1:0:0\nA5\n",
         {{'A', {1, 1, 5, 8}}}},
        {"lone CR ends lines too", "8:1:1:0\rA5\rB3\r", {{'A', {1, 1, 5, 8}}, {'B', {1, 10, 3, 8}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(font(c.text)), c.expected);
    }
}

TEST_F(OmfFontTest, UnreadableFilesThrow) {
    // The last entry has a height too large for 32 bits; it must be rejected like text that is no
    // number, with the same exception type.
    const char* cases[] = {
        "x:1:1:1\nA5\n",     // height not a number
        "8:1:a:1\nA5\nB5\n", // row count not a number
        "8:1:1:1\nAx\n",     // width not a digit
        "8:1:1:1\nA-\n",     // nor is a sign
        "8::1:1\nA5\n",      // empty row count
        "8:-1:1:1\nA5\n",    // negative row count
        "99999999999:1:1:1\nA5\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(font(text), std::runtime_error);
    }
    EXPECT_THROW(OmfFont(dir_ / "missing.txt"), std::runtime_error);
}

// The fallback for a missing character is the font's own space glyph, here at x 7 after the A. If
// the font has no space either, a default Glyph comes back instead of an exception, even for a
// font without any glyphs.
TEST_F(OmfFontTest, CharacterWithoutGlyphGetsTheSpaceGlyph) {
    OmfFont withSpace = font("8:2:0:0\nA5\n 3\n");
    EXPECT_EQ(withSpace.getGlyph('A'), (Glyph{1, 1, 5, 8}));
    EXPECT_EQ(withSpace.getGlyph('Z'), (Glyph{7, 1, 3, 8}));
    EXPECT_EQ(withSpace.getGlyph('\n'), (Glyph{7, 1, 3, 8}));

    OmfFont withoutSpace = font("8:1:0:0\nA5\n");
    EXPECT_EQ(withoutSpace.getGlyph('Z'), Glyph{});
    OmfFont empty = font("");
    EXPECT_EQ(empty.getGlyph('A'), Glyph{});
}

// Draws into a list of (character, x, y) instead of a screen.
class RecordingRenderer : public OmfFontRenderer {
public:
    struct Drawn {
        char32_t character;
        int x;
        int y;
        Glyph glyph;
        // Comparing the glyph along with the position lets a test tell a real letter from one
        // drawn with the space glyph.
        bool operator==(const Drawn&) const = default;
    };
    // Only a reference to the font is kept, so the font must outlive the renderer; the tests hold
    // it in a local variable declared first.
    explicit RecordingRenderer(const OmfFont& f, float s = 2.0f) : font_(f), scale_(s) {}
    const OmfFont& font() const override { return font_; }
    float scale() const override { return scale_; }
    void drawCharacter(const Glyph& glyph, char32_t character, int x, int y, float scale) override {
        // The scale handed to a draw call must be the one this renderer reports, since drawText
        // has already used it for the positions.
        EXPECT_EQ(scale, scale_);
        drawn.push_back({character, x, y, glyph});
    }
    std::vector<Drawn> drawn;

private:
    const OmfFont& font_;
    float scale_;
};

// Height 8; A is 5 wide, B 3, C 4, space 2, and the digit zero 4.
const char* const sampleFont = "8:3:2:0\nA5\nB3\nC4\n 2\n04\n";

TEST_F(OmfFontTest, MeasuresTheWidestLineAndAllLines) {
    OmfFont f = font(sampleFont);
    struct Case {
        const char* text;
        float scale;
        std::pair<int, int> expected;
    };
    // Widths are added up without a gap between letters, and a line is the height plus one, 9
    // here. CR LF counts as a single break, so the third text has three lines: 3 * 9 * 2 = 54.
    const Case cases[] = {
        {"AB\nC", 2.0f, {16, 36}},                          // max(5 + 3, 4) by two lines of 9, doubled
        {"C\nAB", 2.0f, {16, 36}},     {"", 2.0f, {0, 18}}, // one empty line
        {"A\r\nB\rC", 2.0f, {10, 54}},                      // every kind of line break
        {"AB\n", 2.0f, {16, 18}},                           // a final break starts no line
        {"A?", 2.0f, {14, 18}},                             // unknown character measures as a space
        {"ABC", 1.5f, {18, 13}},                            // 12 * 1.5, 9 * 1.5 = 13.5 truncated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingRenderer r(f, c.scale);
        EXPECT_EQ(r.getTextDimensions(c.text), c.expected);
    }
}

TEST_F(OmfFontTest, DrawsForwardBackwardAndOnNewLines) {
    OmfFont f = font(sampleFont);
    const Glyph a{1, 1, 5, 8}, b{7, 1, 3, 8}, space{1, 10, 2, 8};
    using D = RecordingRenderer::Drawn;
    struct Case {
        const char* name;
        const char* text;
        bool reverse;
        std::vector<D> expected;
    };
    // At scale 2, A takes 5 * 2 = 10 pixels, so B follows at 20. In reverse the width is
    // subtracted before drawing: 10 - 10 = 0, then 0 - 6 = -6. A line feed resets x to 10 and adds
    // 9 * 2 = 18 to y, but its space also moves x by 4: the B after it lands at 14 forward, and at
    // 10 - 4 - 6 = 0 in reverse.
    const Case cases[] = {
        {"forward", "AB", false, {{'A', 10, 20, a}, {'B', 20, 20, b}}},
        {"reverse: the first character ends at x", "AB", true, {{'A', 0, 20, a}, {'B', -6, 20, b}}},
        {"line feed returns to x one line lower, drawn as a space",
         "A\nB",
         false,
         {{'A', 10, 20, a}, {'\n', 10, 38, space}, {'B', 14, 38, b}}},
        {"line feed in reverse", "A\nB", true, {{'A', 0, 20, a}, {'\n', 6, 38, space}, {'B', 0, 38, b}}},
        {"unknown character drawn as a space", "?", false, {{'?', 10, 20, space}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r(f);
        r.drawText(c.text, 10, 20, c.reverse);
        EXPECT_EQ(r.drawn, c.expected);
    }
}

// Latin-1 letters: a description may name them in UTF-8; a font that lacks one draws its
// plain form (the letter without its accent, "ss" for sharp s), in both directions.
TEST_F(OmfFontTest, LettersTheFontLacksAreDrawnInTheirPlainForm) {
    // The literal is split after the escape because a hex escape takes in all hex digits that
    // follow, and the width 4 would become part of it.
    OmfFont f = font("8:4:2:0\nA5\nB3\n\xC3\x9C"
                     "4\ns2\n 2\nu3\n");
    EXPECT_EQ(f.getGlyph(U'\u00DC'), (Glyph{11, 1, 4, 8})) << "U with diaeresis, named in UTF-8";
    const Glyph a{1, 1, 5, 8}, uUmlaut{11, 1, 4, 8}, s{16, 1, 2, 8}, space{1, 10, 2, 8}, u{4, 10, 3, 8};
    using D = RecordingRenderer::Drawn;
    struct Case {
        const char* name;
        const char* text;
        bool reverse;
        std::vector<D> expected;
    };
    // A replaced letter is recorded as its plain form, while a character that has none keeps its
    // own code and gets the space glyph. Sharp s becomes two letters that each advance by 2 * 2 =
    // 4: 10, 14, then A at 18. In reverse they go to 6 and 2.
    const Case cases[] = {
        {"own glyph", "A\xC3\x9C", false, {{'A', 10, 20, a}, {U'\u00DC', 20, 20, uUmlaut}}},
        {"u with diaeresis falls back to u", "\xC3\xBC", false, {{'u', 10, 20, u}}},
        {"sharp s falls back to s s",
         "\xC3\x9F"
         "A",
         false,
         {{'s', 10, 20, s}, {'s', 14, 20, s}, {'A', 18, 20, a}}},
        {"reversed, the plain form keeps its order", "\xC3\x9F", true, {{'s', 6, 20, s}, {'s', 2, 20, s}}},
        {"no plain form: a space", "\xE2\x82\xAC", false, {{U'\u20AC', 10, 20, space}}},
        {"an arrow the font lacks: its direction's letter (here none: a space)",
         "\u2191",
         false,
         {{'U', 10, 20, space}}},
        {"a byte that is no UTF-8 reads as Latin-1", "\xFC", false, {{'u', 10, 20, u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r(f);
        r.drawText(c.text, 10, 20, c.reverse);
        EXPECT_EQ(r.drawn, c.expected);
    }
    RecordingRenderer r(f);
    // Measuring has to use the same plain forms as drawing: two s of width 2 and a u of width 3,
    // doubled, make 14.
    EXPECT_EQ(r.getTextDimensions("\xC3\x9F\xC3\xBC").first, 2 * (2 + 2 + 3));
}

// With a question mark in the font, a character of another script shows as one instead of
// a blank; characters of plain text the font lacks stay blanks.
TEST_F(OmfFontTest, CharactersWithoutAnyFormDrawAsQuestionMarks) {
    OmfFont f = font("8:3:0:0\nA5\n?4\n 2\n");
    const Glyph a{1, 1, 5, 8}, question{7, 1, 4, 8}, space{12, 1, 2, 8};
    using D = RecordingRenderer::Drawn;
    struct Case {
        const char* name;
        const char* text;
        std::vector<D> expected;
    } cases[] = {
        {"Cyrillic", "A\xD0\x98", {{'A', 10, 20, a}, {'?', 20, 20, question}}},
        {"euro sign", "\xE2\x82\xAC", {{'?', 10, 20, question}}},
        {"ASCII the font lacks", "~", {{'~', 10, 20, space}}},
        {"line feed", "A\n", {{'A', 10, 20, a}, {'\n', 10, 38, space}}},
    };
    // The two bytes of the Cyrillic letter must give one question mark, not two. The tilde and the
    // line feed keep their own codes and get the space glyph, although this font does have a
    // question mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRenderer r(f);
        r.drawText(c.text, 10, 20, false);
        EXPECT_EQ(r.drawn, c.expected);
    }
}

TEST(CopyPalette, CopiesEntryByEntryInOrder) {
    struct Case {
        const char* name;
        std::vector<int> from;
        std::vector<int> to;
        std::vector<uint8_t> expected;
    };
    // Four entries: 0 = (0,1,2), 1 = (10,11,12), 2 = (20,21,22), 3 = (30,31,32).
    const std::vector<uint8_t> start = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32};
    // An entry is three bytes, so entry n starts at byte 3n. Copying 0 to 1 and then 1 to 2 leaves
    // entry 0 in all of the first three, because the second copy reads what the first one wrote;
    // reading from a snapshot would put 10, 11, 12 into entry 2.
    const Case cases[] = {
        {"one entry", {1}, {3}, {0, 1, 2, 10, 11, 12, 20, 21, 22, 10, 11, 12}},
        {"several entries", {2, 3}, {0, 1}, {20, 21, 22, 30, 31, 32, 20, 21, 22, 30, 31, 32}},
        {"pairs as far as the shorter list",
         {3, 2, 1},
         {0},
         {30, 31, 32, 10, 11, 12, 20, 21, 22, 30, 31, 32}},
        {"in order: a copied entry is copied on", {0, 1}, {1, 2}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 30, 31, 32}},
        {"nothing to copy", {}, {1}, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = start;
        copyPalette(data, c.from, c.to);
        EXPECT_EQ(data, c.expected);
    }
}

TEST(CopyPalette, EntryOutsideThePaletteThrowsAndChangesNothing) {
    // Twelve bytes make entries 0 to 3, so 4 is one past the end. In both cases the first pair is
    // valid and the second is not, once in the source and once in the target. The indices must
    // therefore be checked before anything is copied, or entry 1 would already hold 0, 1, 2 when
    // the exception is thrown.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{0, 4}, {1, 2}},
        {{0, 1}, {1, -1}},
    };
    for (const auto& [from, to] : cases) {
        std::vector<uint8_t> data = {0, 1, 2, 10, 11, 12, 20, 21, 22, 30, 31, 32};
        const auto before = data;
        EXPECT_THROW(copyPalette(data, from, to), std::out_of_range);
        EXPECT_EQ(data, before);
    }
}

} // namespace
} // namespace wisp
