/*
 * Checks that MenuFonts recolours two font sheets and uploads them again for every menu font. A
 * recording window stands in for the real one and notes the uploads in order, each with a copy of
 * the palette at that moment. The test then walks the record in pairs, a texture followed by the
 * font built on it, and compares the palettes with the untouched original. Further tests cover the
 * state before initialisation and the rule that nothing is uploaded when a description file cannot
 * be read.
 */
#include "ui/MenuFonts.h"

#include "fakes/TestSupport.h"
#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"
#include "ui/WispWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wisp {
namespace {

// Remembers the uploads MenuFonts makes, in order, with the palette each sheet had then.
class UploadRecordingWindow : public WispWindow {
public:
    // Serves both kinds of upload; the fields of the other kind keep their defaults.
    struct Call {
        enum class Kind { TEXTURE, FONT } kind;
        int id;
        const PCXImage* image = nullptr; // TEXTURE
        PCXImage::Palette palette{};     // TEXTURE
        const OmfFont* font = nullptr;   // FONT
        int texture = 0;                 // FONT
    };
    std::vector<Call> calls;

    // The palette is copied because the same sheet is recoloured again for the next font. The
    // image pointer serves to tell which sheet was uploaded.
    int loadTexture(const PCXImage& image) override {
        calls.push_back({Call::Kind::TEXTURE, nextTexture_, &image, image.paletteData()});
        return nextTexture_++;
    }
    int loadFont(const OmfFont& fontMapping, int textureHandle) override {
        calls.push_back({Call::Kind::FONT, nextFont_, nullptr, {}, &fontMapping, textureHandle});
        return nextFont_++;
    }

    // The remaining overrides do nothing and return empty results, as the tests look at uploads
    // alone.
    void destroy() override {}
    void endRender() override {}
    int loadTextureFromRaster(std::span<const uint8_t>, int, int) override { return -1; }
    int loadTexturePng(const std::string&) override { return -1; }
    void processEvents(EventTarget&) override {}
    void setJoystickEnabled(bool) override {}
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string&,
                                                           std::array<uint8_t, 3>) override {
        return std::nullopt;
    }
    std::string showFileChooser(const std::string&, const std::string&, const std::string&,
                                const std::string&) override {
        return {};
    }
    std::string showFolderChooser(const std::string&, const std::string&) override { return {}; }
    void showImage(int, int, int) override {}
    void showText(const std::string&, int, int, int, TextAlignment) override {}
    std::optional<std::string> showTextInput(const std::string&, const std::string&,
                                             const std::string&) override {
        return {};
    }
    void startRender() override {}
    void waitForEvents(int) override {}

private:
    // Both counters start above 0, so an id handed out here cannot be mistaken for the 0 of an
    // uninitialised font.
    int nextTexture_ = 40; // texture and font ids come from different counters
    int nextFont_ = 3;
};

// The palette is flat with three bytes per entry: entry 7 lies in bytes 21 to 23.
std::array<uint8_t, 3> entry(const PCXImage::Palette& p, int i) {
    return {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

// Every entry different: i -> (i, 255 - i, i * 3).
PCXImage::Palette backgroundPalette() {
    PCXImage::Palette p{};
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        // Wraps past 255, so entry 86 gets 258 - 256 = 2. The entries still differ, since the
        // first component is the index itself.
        p[3 * i + 2] = static_cast<uint8_t>(i * 3);
    }
    return p;
}

class MenuFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeText(dir_ / "NETFONT1.txt", "8:2:1:0\nA5\n 3\nB4\n");
        test::writeText(dir_ / "NETFONT2.txt", "6:1:1:0\nA3\n 2\n");
    }

    test::TempDir dir_;
    // Both sheets start with the same palette, so one reference copy serves for checking either of
    // them.
    PCXImage font1{std::vector<uint8_t>{0, 7}, backgroundPalette(), 2, 1};
    PCXImage font2{std::vector<uint8_t>{1, 7}, backgroundPalette(), 2, 1};
};

TEST_F(MenuFontsTest, MakesTenFontsInOrderEachFromItsRecolouredSheet) {
    UploadRecordingWindow window;
    MenuFonts fonts;
    fonts.initialize(window, font1, font2, dir_ / "NETFONT1.txt", dir_ / "NETFONT2.txt");

    // One expected font. The pointer to member lets the loop read the matching id out of
    // MenuFonts.
    struct Step {
        const char* name;
        int MenuFonts::*id;
        bool big;
        int firstSource; // big: the entry copied over 7; small: copied over 1..7
    };
    const Step steps[] = {
        {"bigFont_shadow", &MenuFonts::bigFontShadow, true, 9},
        {"bigFont_normal", &MenuFonts::bigFontNormal, true, 10},
        {"bigFont_highlight1", &MenuFonts::bigFontHighlight1, true, 11},
        {"bigFont_highlight2", &MenuFonts::bigFontHighlight2, true, 12},
        {"bigFont_red", &MenuFonts::bigFontRed, true, 14},
        {"bigFont_red_lighter", &MenuFonts::bigFontRedLighter, true, 15},
        {"smallFont_red", &MenuFonts::smallFontRed, false, 33},
        {"smallFont_sand", &MenuFonts::smallFontSand, false, 41},
        {"smallFont_yellow", &MenuFonts::smallFontYellow, false, 49},
        {"smallFont_gray", &MenuFonts::smallFontGray, false, 57},
    };
    // Two uploads per font, so step i is found at calls 2i and 2i + 1; the first small font, step
    // 6, has calls 12 and 13. An ASSERT, because the loop indexes by this count.
    ASSERT_EQ(window.calls.size(), 2 * std::size(steps));
    const PCXImage::Palette original = backgroundPalette();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.name);
        const auto& texture = window.calls[2 * i];
        const auto& font = window.calls[2 * i + 1];
        ASSERT_EQ(texture.kind, UploadRecordingWindow::Call::Kind::TEXTURE);
        ASSERT_EQ(font.kind, UploadRecordingWindow::Call::Kind::FONT);
        EXPECT_EQ(texture.image, s.big ? &font1 : &font2);
        // The font has to refer to the texture uploaded just before it, not to that of an earlier
        // colour.
        EXPECT_EQ(font.texture, texture.id);
        EXPECT_EQ(fonts.*(s.id), font.id);
        EXPECT_EQ(font.font, s.big ? fonts.bigFont() : fonts.smallFont());

        if (s.big) {
            // Comparing with the original works although the sheet is changed repeatedly: the
            // source entries lie outside the ones written, so earlier steps cannot alter them.
            EXPECT_EQ(entry(texture.palette, 7), entry(original, s.firstSource));
        } else {
            // Seven neighbouring entries move together; for smallFont_gray, entries 57 to 63 land
            // on 1 to 7.
            for (int k = 0; k < 7; ++k) {
                EXPECT_EQ(entry(texture.palette, 1 + k), entry(original, s.firstSource + k))
                    << "entry " << 1 + k;
            }
        }
        // Entries the step does not recolour keep the background's colours.
        for (int e : {0, 8, 9, 15, 33, 63, 255}) {
            EXPECT_EQ(entry(texture.palette, e), entry(original, e)) << "entry " << e;
        }
    }

    // The sheets keep the last colours written into them; pixels are untouched.
    EXPECT_EQ(entry(font1.paletteData(), 7), entry(original, 15));
    EXPECT_EQ(entry(font2.paletteData(), 1), entry(original, 57));
    EXPECT_EQ(entry(font2.paletteData(), 7), entry(original, 63));
    EXPECT_EQ(font1.imageData(), (std::vector<uint8_t>{0, 7}));

    // The glyph layouts come from the two description files.
    ASSERT_NE(fonts.bigFont(), nullptr);
    ASSERT_NE(fonts.smallFont(), nullptr);
    // The last two numbers match the digit after the letter and the first number of the header:
    // "B4" under a header starting with 8 gives 4 and 8.
    EXPECT_EQ(fonts.bigFont()->getGlyph('B'), (OmfFont::Glyph{1, 10, 4, 8}));
    EXPECT_EQ(fonts.smallFont()->getGlyph('A'), (OmfFont::Glyph{1, 1, 3, 6}));
}

TEST_F(MenuFontsTest, IdsAreZeroUntilInitialized) {
    MenuFonts fonts;
    for (int id : {fonts.bigFontShadow, fonts.bigFontNormal, fonts.bigFontHighlight1, fonts.bigFontHighlight2,
                   fonts.bigFontRed, fonts.bigFontRedLighter, fonts.smallFontRed, fonts.smallFontSand,
                   fonts.smallFontYellow, fonts.smallFontGray}) {
        EXPECT_EQ(id, 0);
    }
    EXPECT_EQ(fonts.bigFont(), nullptr);
}

TEST_F(MenuFontsTest, UnreadableDescriptionStopsBeforeAnyUpload) {
    // "Ax" has a letter where the other descriptions have a digit, so the file exists but cannot
    // be parsed.
    test::writeText(dir_ / "BROKEN.txt", "8:1:1:1\nAx\n");
    const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {
        {dir_ / "missing.txt", dir_ / "NETFONT2.txt"},
        {dir_ / "NETFONT1.txt", dir_ / "missing.txt"},
        {dir_ / "NETFONT1.txt", dir_ / "BROKEN.txt"},
    };
    // In two of the cases the big description is fine and the small one fails. Both files
    // therefore have to be read before the first upload.
    for (const auto& [big, small] : cases) {
        SCOPED_TRACE(big.filename().string() + " " + small.filename().string());
        UploadRecordingWindow window;
        MenuFonts fonts;
        EXPECT_THROW(fonts.initialize(window, font1, font2, big, small), std::runtime_error);
        EXPECT_TRUE(window.calls.empty());
        EXPECT_EQ(fonts.bigFontRed, 0);
        // The sheets are shared by all rounds, so a failed attempt must not leave recoloured
        // entries behind.
        EXPECT_EQ(font1.paletteData(), backgroundPalette());
    }
}

} // namespace
} // namespace wisp
