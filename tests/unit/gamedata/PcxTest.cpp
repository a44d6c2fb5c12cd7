/*
 * Checks PCX decoding and encoding on byte vectors in memory, then loading from a path with its
 * popup and log. pcxFile lays out a Header, run-length data, the marker and the palette as one
 * file, and cut shortens it where a test needs a broken one. Decoding a span has three outcomes:
 * an image, an empty optional for a foreign header or marker, and a FormatError for contents that
 * are cut short or impossible. Loading by path turns both kinds of failure into one popup and the
 * blank image.
 */
#include "gamedata/PCXImage.h"

#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wisp {
namespace {

// The defaults describe a picture of 2 by 1 pixels: both edges are inclusive, so the width is 1 -
// 0 + 1 = 2 and the height 0 - 0 + 1 = 1. A case names just the fields it changes.
struct Header {
    uint8_t id = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bpp = 8;
    int16_t xStart = 0;
    int16_t yStart = 0;
    int16_t xEnd = 1;
    int16_t yEnd = 0;
    uint8_t planes = 1;
    uint16_t scanlineSize = 2;
};

PCXImage::Palette testPalette() {
    PCXImage::Palette p{};
    for (size_t i = 0; i < p.size(); ++i) {
        // The factor 7 is odd, so no value repeats within 256 entries, and a palette read a few
        // bytes off compares unequal.
        p[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return p;
}

// A whole file: header, the given run-length data, then the marker and the palette.
std::vector<uint8_t> pcxFile(const Header& h, const std::vector<uint8_t>& data, uint8_t marker = 12,
                             size_t paletteBytes = 768) {
    ByteWriter w;
    w.u8(h.id);
    w.u8(h.version);
    w.u8(h.encoding);
    w.u8(h.bpp);
    w.u16(static_cast<uint16_t>(h.xStart));
    w.u16(static_cast<uint16_t>(h.yStart));
    w.u16(static_cast<uint16_t>(h.xEnd));
    w.u16(static_cast<uint16_t>(h.yEnd));
    w.u16(300);
    w.u16(300);
    for (int i = 0; i < 48; ++i) {
        w.u8(0xEE); // the 16-colour palette must not matter
    }
    w.u8(0);
    w.u8(h.planes);
    w.u16(h.scanlineSize);
    // The fields above end at byte 68. The filler brings the header to its fixed 128 bytes, where
    // the image data starts.
    for (size_t i = w.data().size(); i < 128; ++i) {
        w.u8(0x55);
    }
    w.bytes(data);
    w.u8(marker);
    auto palette = testPalette();
    w.bytes(std::span<const uint8_t>(palette.data(), paletteBytes));
    return w.data();
}

// n must not exceed the current size, or resize would append zeros instead of cutting.
std::vector<uint8_t> cut(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

struct DecodeCase {
    const char* name;
    Header header;
    std::vector<uint8_t> data;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
};

TEST(PcxDecode, DecodesRunsAndLiteralsRowByRow) {
    // A byte from 0xC0 up is a run whose low six bits are the count; a lower byte is a pixel. In
    // the cut run, 0xC5 asks for five 7s, but the row 1, 2 has room for two, so three are dropped
    // and 3 starts the next row. In the long run, 0xFF gives 63 pixels of 8, and 0xC1, 9 fills the
    // pad byte of the 64-byte line.
    const DecodeCase cases[] = {
        {"plain literals", {}, {1, 2}, 2, 1, {1, 2}},
        {"version byte and plane count are ignored", {.version = 0, .planes = 3}, {4, 5}, 2, 1, {4, 5}},
        {"odd width drops the pad byte of each line",
         {.xEnd = 2, .yEnd = 1, .scanlineSize = 4},
         {1, 2, 3, 9, 4, 5, 6, 9},
         3,
         2,
         {1, 2, 3, 4, 5, 6}},
        {"a run past the end of a line is cut there, not carried over",
         {.xEnd = 3, .yEnd = 1, .scanlineSize = 4},
         {1, 2, 0xC5, 7, 3, 4, 5, 6},
         4,
         2,
         {1, 2, 7, 7, 3, 4, 5, 6}},
        {"an empty run consumes its value byte and writes nothing", {}, {0xC0, 9, 1, 2}, 2, 1, {1, 2}},
        {"0xBF is a pixel, 0xC1 repeats a high value once", {}, {0xBF, 0xC1, 0xC0}, 2, 1, {0xBF, 0xC0}},
        {"a long run fills the whole line",
         {.xEnd = 62, .scanlineSize = 64},
         {0xFF, 8, 0xC1, 9},
         63,
         1,
         std::vector<uint8_t>(63, 8)},
        {"edges anywhere, even negative",
         {.xStart = -3, .yStart = 100, .xEnd = -2, .yEnd = 101},
         {0xC2, 1, 2, 3},
         2,
         2,
         {1, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = pcxFile(c.header, c.data);
        // With four more bytes at the end, a palette looked up by its distance from the end of the
        // file would be missed; it has to be found by going on from the image data.
        file.insert(file.end(), {12, 0, 0, 0}); // trailing bytes are never read
        std::optional<PCXImage> image = loadPcx(std::span<const uint8_t>(file));
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        EXPECT_EQ(image->imageData(), c.pixels);
        EXPECT_EQ(image->paletteData(), testPalette());
    }
}

// A file that is not of the expected kind gives an empty optional, not an exception. The case
// without a palette fixes the order too: the marker is judged before the palette is read, or it
// would end in an end-of-file error.
TEST(PcxDecode, ForeignHeaderOrMissingMarkerGivesNoImage) {
    struct Case {
        const char* name;
        Header header;
        uint8_t marker;
        size_t paletteBytes;
    };
    const Case cases[] = {
        {"manufacturer", {.id = 11}, 12, 768},
        {"encoding", {.encoding = 0}, 12, 768},
        {"bits per pixel", {.bpp = 4}, 12, 768},
        {"palette marker", {}, 13, 768},
        {"palette marker, no palette after it", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = pcxFile(c.header, {1, 2}, c.marker, c.paletteBytes);
        EXPECT_FALSE(loadPcx(std::span<const uint8_t>(file)).has_value());
    }
    // Nothing past a wrong first byte is read.
    const std::vector<uint8_t> oneByte = {0};
    EXPECT_FALSE(loadPcx(std::span<const uint8_t>(oneByte)).has_value());
}

TEST(PcxDecode, ShortOrImpossibleFilesThrow) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* messagePart;
    };
    // The cuts land inside the 128-byte header, ten bytes into the image data, and 700 bytes into
    // the 768-byte palette. Edges 5 and 3 give a width of -1, and rows 1 to 0 give a height of 0.
    // The huge header asks for 65535 by 65535 pixels, more than 32 bits signed can count. With
    // yEnd 999 there are 1000 rows, and since a run ends with its line, each row needs data of its
    // own.
    const Case cases[] = {
        {"header cut short", cut(pcxFile({}, {1, 2}), 100), "end of file"},
        {"image data cut short",
         cut(pcxFile({.xEnd = 62, .yEnd = 1, .scanlineSize = 64}, std::vector<uint8_t>(128, 1)), 128 + 10),
         "end of file"},
        {"palette cut short", cut(pcxFile({}, {1, 2}), 128 + 2 + 1 + 700), "end of file"},
        {"right edge left of left edge", pcxFile({.xStart = 5, .xEnd = 3}, {1, 2}), "size"},
        {"no rows", pcxFile({.yStart = 1, .yEnd = 0}, {1, 2}), "size"},
        {"scan line shorter than a row", pcxFile({.xEnd = 3, .scanlineSize = 2}, {1, 2}), "Scan line"},
        {"huge picture in a small file",
         pcxFile({.xStart = -32768, .yStart = -32768, .xEnd = 32766, .yEnd = 32766, .scanlineSize = 65535},
                 std::vector<uint8_t>(2000, 0xFF)),
         "does not fit"},
        {"more rows than bytes", pcxFile({.yEnd = 999}, {1, 2}), "does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadPcx(std::span<const uint8_t>(c.file));
            ADD_FAILURE() << "no exception";
        } catch (const FormatError& e) {
            // The text is compared too, so a case cannot pass because some other check threw
            // first.
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(PcxEncode, DecodesBackToTheSamePicture) {
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> pixels;
    };
    std::vector<uint8_t> stripes(130 * 3);
    // The first 200 pixels are one value, so the equal stretch crosses a row end at 130 and is
    // longer than a run's limit of 63. After that 0xFF, which can be stored only as a run,
    // alternates with 0x3F, which fits as a plain byte.
    for (size_t i = 0; i < stripes.size(); ++i) {
        stripes[i] = static_cast<uint8_t>(i < 200 ? 0xC7 : i % 5 == 0 ? 0xFF : 0x3F);
    }
    const Case cases[] = {
        {"single pixel", 1, 1, {0xC0}},
        {"odd width", 3, 2, {1, 2, 3, 0xC0, 0xC0, 0xC0}},
        {"runs longer than 63 and high values", 130, 3, stripes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PCXImage image(c.pixels, testPalette(), c.width, c.height);
        std::vector<uint8_t> file = encodePcx(image);
        std::optional<PCXImage> back = loadPcx(std::span<const uint8_t>(file));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, image);
    }
}

// Comparing width times height with the pixel count is not enough: 0 by 5 matches no pixels and -1
// by -1 matches one, yet both must be refused.
TEST(PcxImage, RejectsSizesThatDoNotMatchItsPixels) {
    EXPECT_THROW(PCXImage({1, 2, 3}, {}, 2, 2), std::invalid_argument);
    EXPECT_THROW(PCXImage({}, {}, 0, 5), std::invalid_argument);
    EXPECT_THROW(PCXImage({1}, {}, -1, -1), std::invalid_argument);
}

TEST(PcxImage, PaletteCanBeRecolouredInPlace) {
    PCXImage image({1}, testPalette(), 1, 1);
    // Entry 21 of the test palette is 21 * 7 + 3 = 150, so reading 99 back shows that the write
    // went through.
    image.palette()[21] = 99;
    EXPECT_EQ(image.paletteData()[21], 99);
    EXPECT_EQ(image.imageData(), std::vector<uint8_t>{1});
}

// Each channel is scaled and its fraction dropped: 255 * 17 / 128 gives 33 in the first of the 16
// colours, and 255 * 32 / 128 gives 63 in the last.
TEST(FlatColor, RampRunsFromSeventeenToThirtyTwoOver128) {
    auto ramp = generateFlatColor(255, 0, 128);
    EXPECT_EQ((std::array<uint8_t, 3>{ramp[0], ramp[1], ramp[2]}), (std::array<uint8_t, 3>{33, 0, 17}));
    EXPECT_EQ((std::array<uint8_t, 3>{ramp[45], ramp[46], ramp[47]}), (std::array<uint8_t, 3>{63, 0, 32}));
    EXPECT_EQ(generateFlatColor(0, 0, 0), (std::array<uint8_t, 48>{}));
}

class PcxFileTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::path p = dir_ / name;
        test::writeBytes(p, bytes);
        return p;
    }

    test::TempDir dir_;
    test::PopupRecorder recorder;
};

TEST_F(PcxFileTest, GoodFileLoadsWithoutPopup) {
    // 0xC3, 6 gives the three pixels, and the 0 after it fills the pad byte of the 4-byte line.
    auto path = write("GOOD.PCX", pcxFile({.xEnd = 2, .scanlineSize = 4}, {0xC3, 6, 0}));
    PCXImage image = loadPcx(path);
    EXPECT_EQ(image.imageData(), (std::vector<uint8_t>{6, 6, 6}));
    EXPECT_EQ(image.paletteData(), testPalette());
    EXPECT_TRUE(recorder.popups.empty());
}

TEST_F(PcxFileTest, FailuresShowPopupAndGiveBlankImage) {
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> content; // none: no file at all
        std::string message;                         // empty: any text but "Unknown Error"
    };
    const Case cases[] = {
        {"missing file", std::nullopt, ""},
        {"palette marker is not 12", pcxFile({}, {1, 2}, 7), "Unknown Error"},
        {"not a 256-colour picture", pcxFile({.bpp = 1}, {1, 2}), "Unknown Error"},
        {"cut short", cut(pcxFile({}, {1, 2}), 60), "Unexpected end of file"},
        {"huge header in a small file",
         pcxFile({.xStart = -32768, .yStart = -32768, .xEnd = 32766, .yEnd = 32766, .scanlineSize = 65535},
                 std::vector<uint8_t>(1000, 0xC1)),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives for the whole loop, so it is emptied to let the count of one popup
        // below apply to this case alone.
        recorder.popups.clear();
        // For the missing file the path is built but nothing is written there.
        std::filesystem::path path = dir_ / (std::string(c.name) + ".PCX");
        if (c.content) {
            path = write(path.filename().string(), *c.content);
        }
        // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
        flushRepeatedLine();
        ::testing::internal::CaptureStdout();
        PCXImage image = loadPcx(path);
        const std::string log = ::testing::internal::GetCapturedStdout();

        EXPECT_EQ(image, blankImage());
        EXPECT_EQ(image.width(), 320);
        EXPECT_EQ(image.height(), 200);
        // Stops here if there is no popup, because the checks below index the first one.
        ASSERT_EQ(recorder.popups.size(), 1u);
        EXPECT_EQ(recorder.popups[0].title, "Error Loading \"" + path.string() + "\"");
        if (c.message.empty()) {
            EXPECT_FALSE(recorder.popups[0].message.empty());
            EXPECT_NE(recorder.popups[0].message, "Unknown Error");
        } else {
            EXPECT_EQ(recorder.popups[0].message, c.message);
        }
        const size_t loading = log.find("Loading " + path.string() + "\n");
        const size_t error = log.find("Error Loading");
        ASSERT_NE(loading, std::string::npos) << log;
        EXPECT_LT(loading, error) << log;
    }
}

TEST_F(PcxFileTest, EveryCallReadsTheFileAgain) {
    auto path = write("AGAIN.PCX", pcxFile({}, {1, 2}));
    EXPECT_EQ(loadPcx(path).imageData(), (std::vector<uint8_t>{1, 2}));
    // The same path gets new contents, so a result remembered by path would still show 1, 2.
    write("AGAIN.PCX", pcxFile({}, {3, 4}));
    EXPECT_EQ(loadPcx(path).imageData(), (std::vector<uint8_t>{3, 4}));
}

} // namespace
} // namespace wisp
