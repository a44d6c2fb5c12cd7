/*
 * Draws through a real SDL window and compares single pixels, returned ids and frame counts with
 * expected values. The fixture opens an off-screen window for each test, which loads small
 * generated pictures, shows them between startRender and endRender, and then reads the result back
 * with pixel(). Pictures are drawn at twice their size while positions are taken as given, so the
 * expected coordinates follow from that factor. The scale table needs no window, and the last test
 * opens one outside the fixture because it sets the video driver variable itself.
 */
#include "ui/WispWindowSDL.h"

#include "fakes/QuietWait.h"

#include "fakes/TestSupport.h"
#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>

namespace wisp {
namespace {

namespace fs = std::filesystem;

// The SDL window with the platform's duties left out.
class BareWindow : public WispWindowSDL {
public:
    void destroy() override { closeWindow(); }
    std::optional<std::array<uint8_t, 3>> showColorChooser(const std::string&,
                                                           std::array<uint8_t, 3>) override {
        return std::nullopt;
    }
    std::string showFileChooser(const std::string&, const std::string&, const std::string&,
                                const std::string&) override {
        return "";
    }
    std::string showFolderChooser(const std::string&, const std::string&) override { return ""; }
    std::optional<std::string> showTextInput(const std::string&, const std::string&,
                                             const std::string&) override {
        return std::nullopt;
    }
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// Draws in SDL's off-screen "dummy" video system and reads back what the window shows.
// Off-screen only the software renderer has something to draw into: on Windows SDL still
// makes a Direct3D 11 renderer for a dummy window, without a swap chain, and reads back black.
class WispWindowSDLTest : public ::testing::Test {
protected:
    // Both variables must be set before init(), since SDL reads them when it starts its video
    // system and creates the renderer. If init() fails, the test body is skipped but TearDown
    // still runs.
    void SetUp() override {
        test::setEnvironment("SDL_VIDEODRIVER", "dummy");
        test::setEnvironment("SDL_RENDER_DRIVER", "software");
        ASSERT_TRUE(window.init());
    }
    // The variables are removed again because the tests share one process, and a later test that
    // opens a window of its own would otherwise get the dummy driver.
    void TearDown() override {
        window.destroy();
        test::unsetEnvironment("SDL_RENDER_DRIVER");
        test::unsetEnvironment("SDL_VIDEODRIVER");
    }

    // Takes window coordinates, not picture ones. RGB888 holds a pixel as 0x00RRGGBB in 32 bits,
    // hence the shifts by 16 and 8 and the pitch of 4 bytes for a row of one pixel.
    Rgb pixel(int x, int y) {
        uint32_t value = 0;
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(window.sdlRenderer(), &r, SDL_PIXELFORMAT_RGB888, &value, 4), 0)
            << SDL_GetError();
        return Rgb{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    }

    // A picture of w by h pixels of palette index `index`; index 1 is red, 2 green, 3 blue.
    static PCXImage flat(int w, int h, uint8_t index) {
        PCXImage::Palette palette{};
        // Each palette entry has three bytes, red first: index 1 has its red at 1 * 3 = 3, index 2
        // its green at 2 * 3 + 1 = 7, and index 3 its blue at 3 * 3 + 2 = 11. Index 0 stays black.
        palette[3] = 255;
        palette[7] = 255;
        palette[11] = 255;
        return PCXImage(std::vector<uint8_t>(size_t(w) * size_t(h), index), palette, w, h);
    }

    // Declared before workingDir, which needs its path; members are destroyed in reverse order, so
    // the folder outlives both the working directory guard and the window.
    test::TempDir dir;
    // No gamecontrollerdb.txt here: set-up must not need one.
    test::ScopedWorkingDirectory workingDir{dir.path()};
    BareWindow window;
};

TEST_F(WispWindowSDLTest, ImagesAreDrawnAtTwiceTheirSize) {
    int background = window.loadTexture(flat(320, 144, 1));
    int cell = window.loadTexture(flat(2, 3, 3));
    EXPECT_EQ(background, 0);
    EXPECT_EQ(cell, 1);
    window.startRender();
    window.showImage(background, 0, 0);
    window.showImage(cell, 100, 50);
    window.endRender();
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    // The background covers 640 by 288 pixels, so row 287 is its last and row 288 is black. The 2
    // by 3 cell covers 4 by 6 pixels from (100, 50), ending at (103, 55); the probes just past its
    // right and lower edges must show the background again.
    struct Probe {
        int x, y;
        Rgb expected;
    } probes[] = {{0, 0, red},     {639, 287, red}, {639, 288, black}, {0, 399, black},
                  {100, 50, blue}, {103, 55, blue}, {104, 55, red},    {103, 56, red}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(pixel(p.x, p.y), p.expected);
    }
}

TEST_F(WispWindowSDLTest, IndexZeroIsTransparentAndRasterAlphaBlends) {
    PCXImage holes = flat(4, 4, 2);
    std::vector<uint8_t> pixels = holes.imageData();
    pixels[0] = 0; // top-left pixel: index 0
    holes = PCXImage(pixels, holes.paletteData(), 4, 4);
    int under = window.loadTexture(flat(4, 4, 1));
    int over = window.loadTexture(holes);
    // Four bytes per pixel with alpha last, so the loop from 3 in steps of 4 turns clear black
    // into half-covering black. Over red this leaves 255 * (1 - 128 / 255) = 127; the check below
    // allows 2 either way for rounding in the blend.
    std::vector<uint8_t> shade(4 * 4 * 4, 0);
    for (size_t i = 3; i < shade.size(); i += 4) {
        shade[i] = 128;
    }
    int dark = window.loadTextureFromRaster(shade, 4, 4);
    // 5 by 4 pixels need 80 bytes, but shade holds 64.
    EXPECT_EQ(window.loadTextureFromRaster(shade, 5, 4), -1) << "too few bytes for the size";
    window.startRender();
    window.showImage(under, 0, 0);
    window.showImage(over, 0, 0);
    window.showImage(dark, 20, 0);
    // Covers the first shade completely, so only the one drawn after it darkens the red. This also
    // shows that textures are drawn in the order of the calls: were both shades on top, the red
    // would fall to about 63.
    window.showImage(under, 20, 0);
    window.showImage(dark, 20, 0);
    window.endRender();
    EXPECT_EQ(pixel(0, 0), (Rgb{255, 0, 0})) << "the texture below shows through";
    // Each picture pixel is two window pixels wide, so x = 2 is the second one, which kept index
    // 2.
    EXPECT_EQ(pixel(2, 0), (Rgb{0, 255, 0}));
    Rgb half = pixel(20, 0);
    EXPECT_NEAR(half.r, 127, 2);
    EXPECT_EQ(half.g, 0);
}

TEST_F(WispWindowSDLTest, TextIsPlacedByItsAlignment) {
    // Glyphs "a" (3 wide), "b" (2 wide) and the space, in a 4-pixel-high sheet whose glyph
    // pixels are index 1 (red) for "a" and 3 (blue) for "b".
    test::writeText(dir / "font.txt", "4:3:0:0\na3\nb2\n 1\n");
    OmfFont font(dir / "font.txt");
    std::vector<uint8_t> sheet(16 * 6, 0);
    // Fills the four glyph rows, 1 to 4, of a sheet 16 pixels wide. The column comes from the
    // font's own glyph table, so the coloured areas sit where the font expects them.
    auto fill = [&](int x0, int w, uint8_t index) {
        for (int y = 1; y < 5; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                sheet[size_t(y) * 16 + size_t(x)] = index;
            }
        }
    };
    fill(font.getGlyph('a').x, 3, 1);
    fill(font.getGlyph('b').x, 2, 3);
    PCXImage::Palette palette = flat(1, 1, 0).paletteData();
    int texture = window.loadTexture(PCXImage(sheet, palette, 16, 6));
    int id = window.loadFont(font, texture);
    EXPECT_EQ(id, 0) << "font ids count apart from textures";

    const Rgb red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};
    // Doubled, "a" takes 6 pixels and "b" 4. From 100 the text therefore runs over 100 to 105 and
    // 106 to 109, and the probes sit on both sides of each change of colour.
    struct Case {
        const char* name;
        TextAlignment align;
        int x;
        std::vector<std::pair<int, Rgb>> probes; // x positions on row y + 1
    } cases[] = {
        {"left",
         TextAlignment::LEFT,
         100,
         {{99, black}, {100, red}, {105, red}, {106, blue}, {109, blue}, {110, black}}},
        // "ab" is 10 pixels wide: centred on 100 it starts at 95.
        {"center",
         TextAlignment::CENTER,
         100,
         {{94, black}, {95, red}, {101, blue}, {104, blue}, {105, black}}},
        // Right to left from 200: "a" ends at 200, "b" stands to its left.
        {"right",
         TextAlignment::RIGHT,
         200,
         {{189, black}, {190, blue}, {193, blue}, {194, red}, {199, red}, {200, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.startRender();
        window.showText("ab", id, c.x, 20, c.align);
        window.endRender();
        for (const auto& [x, expected] : c.probes) {
            SCOPED_TRACE(x);
            // Row 21 is the second window row of the glyphs' first pixel row, which is drawn
            // doubled at 20 and 21.
            EXPECT_EQ(pixel(x, 21), expected);
        }
    }
}

TEST_F(WispWindowSDLTest, UnchangedFramesAreNotDrawnAgain) {
    int tex = window.loadTexture(flat(8, 8, 1));
    auto frame = [&](int x) {
        window.startRender();
        window.showImage(tex, x, 0);
        window.endRender();
    };
    frame(0);
    // Counted after the first frame, so the checks depend only on what the later frames add.
    uint64_t drawn = window.presentedFrames();
    frame(0);
    frame(0);
    EXPECT_EQ(window.presentedFrames(), drawn);
    frame(4);
    EXPECT_EQ(window.presentedFrames(), drawn + 1);
    // The window was uncovered: the next frame is drawn even though it did not change.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    // The event carries this window's id so that it can be told from events of other windows.
    exposed.window.windowID = SDL_GetWindowID(window.sdlWindow());
    SDL_PushEvent(&exposed);
    struct Nobody : EventTarget {
        void handleInput(const InputBinding&, bool) override {}
        void quit() override {}
    } nobody;
    // Pushing only queues the event; it has to be processed before the next frame to have an
    // effect. The content stays at x = 4, so the extra presented frame can come only from the
    // exposure.
    window.processEvents(nobody);
    frame(4);
    EXPECT_EQ(window.presentedFrames(), drawn + 2);
}

TEST_F(WispWindowSDLTest, AQuietWaitLastsItsWholeTime) {
    test::expectQuietWaitsLastTheirTime(window);
}

TEST_F(WispWindowSDLTest, PngFilesLoadAndMissingOnesGiveMinusOne) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 0, 255, 0, 255));
    ASSERT_EQ(IMG_SavePNG(surface, (dir / "green.png").string().c_str()), 0);
    SDL_FreeSurface(surface);
    int id = window.loadTexturePng((dir / "green.png").string());
    EXPECT_EQ(id, 0);
    EXPECT_EQ(window.loadTexturePng((dir / "missing.png").string()), -1);
    window.startRender();
    window.showImage(id, 10, 10);
    window.endRender();
    // The 3 by 2 picture becomes 6 by 4 pixels from (10, 10), so (15, 13) is its last corner and x
    // = 16 lies outside.
    EXPECT_EQ(pixel(15, 13), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(16, 13), (Rgb{0, 0, 0}));
}

struct ScaleCase {
    const char* name;
    float dpi;
    int usableWidth;
    int usableHeight;
    int scale;
};

// GoogleTest finds this overload by argument lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// The dpi is divided by 96 and rounded down, then limited by what fits, and never falls below 1.
// For example, 384 dpi asks for 4, but 2400 / 640 and 1500 / 400 are both 3.75, so the result is
// 3. At 192 dpi, 760 usable rows cannot hold 800, which leaves 1.
TEST_P(WholeScaleTest, PictureGrowsByWholeStepsThatFit) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(WispWindowSDL::wholeScale(c.dpi, c.usableWidth, c.usableHeight), c.scale);
}

INSTANTIATE_TEST_SUITE_P(Displays, WholeScaleTest,
                         ::testing::Values(ScaleCase{"Unknown", 0, 1920, 1040, 1},
                                           ScaleCase{"Plain", 96, 1920, 1040, 1},
                                           ScaleCase{"OneAndAQuarter", 120, 1920, 1040, 1},
                                           ScaleCase{"OneAndAHalf", 144, 2560, 1400, 1},
                                           ScaleCase{"Double", 192, 3840, 2080, 2},
                                           ScaleCase{"Triple", 288, 3840, 2080, 3},
                                           ScaleCase{"DoubleOnASmallScreen", 192, 1280, 760, 1},
                                           ScaleCase{"QuadrupleWhereThreeFit", 384, 2400, 1500, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// SDL_VIDEODRIVER set for DOSBox's SDL 1.2 (whose drivers SDL 2 lacks) neither keeps the
// window from opening nor is taken from DOSBox, which inherits it.
TEST(WispWindowSDLVideoDriverTest, ADriverOfDosBoxesSdlIsLeftToDosBox) {
#ifndef _WIN32
    // Without the dummy driver SDL needs a real display here.
    if (std::getenv("DISPLAY") == nullptr) {
        WISP_SKIP_UNLESS_CI("no X display");
    }
#endif
    test::TempDir dir;
    test::ScopedWorkingDirectory workingDir{dir.path()};
    test::setEnvironment("SDL_VIDEODRIVER", "directx,windib");
    BareWindow window;
    const bool opened = window.init();
    const char* current = SDL_GetCurrentVideoDriver();
    // Copied while the window is still open, since SDL reports no current driver once its video
    // system has shut down.
    const std::string driver = current != nullptr ? current : "";
    window.destroy();
    const char* left = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string before the variable is removed, because the pointer from getenv may not
    // stay valid after that. Reading it after destroy() covers both opening and closing the
    // window.
    const std::string inherited = left != nullptr ? left : "";
    test::unsetEnvironment("SDL_VIDEODRIVER");
    EXPECT_TRUE(opened);
    EXPECT_FALSE(driver.empty());
    EXPECT_EQ(inherited, "directx,windib");
}

} // namespace
} // namespace wisp
