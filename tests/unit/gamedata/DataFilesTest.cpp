#include "gamedata/DataFiles.h"
#include "gamedata/OmfFont.h"
#include "gamedata/PCXImage.h"

#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <unordered_map>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wisp {
namespace {

class DataFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "work");
        std::filesystem::create_directories(dir_ / "program" / "data");
        workingDir_.emplace(dir_ / "work");
    }
    static void touch(const std::filesystem::path& p) { test::writeText(p, "x"); }

    test::TempDir dir_;
    std::optional<test::ScopedWorkingDirectory> workingDir_;
};

TEST_F(DataFilesTest, WorkingFolderFileWinsOverTheProgramsOwn) {
    touch(dir_ / "work" / "NETARENA.PCX");
    touch(dir_ / "program" / "data" / "NETARENA.PCX");
    touch(dir_ / "program" / "data" / "NETFONT1.PCX");
    const auto program = dir_ / "program";
    struct Case {
        const char* name;
        std::filesystem::path executableDir;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"NETARENA.PCX", program, "NETARENA.PCX"},
        {"NETFONT1.PCX", program, program / "data" / "NETFONT1.PCX"},
        {"NETFONT2.PCX", program, program / "data" / "NETFONT2.PCX"}, // missing everywhere
        {"NETFONT1.PCX", "", "NETFONT1.PCX"},                         // program folder unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findDataFile(c.name, c.executableDir), c.expected);
    }
}

// The program's own artwork is found from the build tree, an unpacked package and the
// installed system, in that order; the player's folder, when given, wins over all of them.
TEST_F(DataFilesTest, ProgramArtworkFromTheBuildTreeAPackageOrTheSystem) {
    const auto root = dir_.path();
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> present; // folders holding a background
        std::filesystem::path expected;
    };
    const auto buildTree = root / "build" / "data";
    const auto unpacked = root / "usr" / "share" / "wisp";
    const auto system = root / "system" / "wisp";
    const Case cases[] = {
        {"build tree", {buildTree, unpacked, system}, buildTree},
        {"unpacked package", {unpacked, system}, unpacked},
        {"system", {system}, system},
        {"nowhere", {}, buildTree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& folder : {buildTree, unpacked, system}) {
            std::filesystem::remove_all(folder);
        }
        std::filesystem::create_directories(root / "usr" / "bin");
        std::filesystem::create_directories(root / "build");
        for (const auto& folder : c.present) {
            std::filesystem::create_directories(folder);
            touch(folder / "NETARENA.PCX");
        }
        const auto executableDir =
            c.expected == unpacked || c.name == std::string("system") ? root / "usr" / "bin" : root / "build";
        EXPECT_EQ(programDataFolder(executableDir, system), c.expected);
    }
    // A player's file in the settings folder wins; otherwise the program's own.
    std::filesystem::create_directories(root / "player");
    touch(root / "player" / "NETFONT1.PCX");
    // Also with nothing in the build tree (as the last case left it): the installed system's
    // copy is not this test's business, so the system folder is one of the test's own.
    EXPECT_EQ(findDataFile("NETFONT1.PCX", root / "build", root / "player", system),
              root / "player" / "NETFONT1.PCX");
    EXPECT_EQ(findDataFile("NETARENA.PCX", root / "build", root / "player", system),
              buildTree / "NETARENA.PCX");
    std::filesystem::create_directories(system);
    touch(system / "NETARENA.PCX");
    EXPECT_EQ(findDataFile("NETARENA.PCX", root / "build", root / "player", system), system / "NETARENA.PCX");
}

TEST(ExecutableDirectory, HoldsTheRunningProgram) {
    const std::filesystem::path dir = executableDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(dir.is_absolute());
}

// The artwork drawn at build time into data/ beside the program.
class OwnArtworkTest : public ::testing::Test {
protected:
    void SetUp() override { data_ = std::filesystem::path(WISP_BINARY_DIR) / "data"; }

    // Checks that the font covers printable ASCII with glyphs inside the sheet, that
    // every glyph but the space has ink, and that nothing is inked outside the glyphs.
    void checkFont(const std::string& name, int maxLineHeight, const std::set<uint8_t>& ink) {
        SCOPED_TRACE(name);
        PCXImage sheet = loadPcx(data_ / (name + ".PCX"));
        OmfFont font(data_ / (name + ".txt"));
        const int32_t height = font.getGlyph('0').h;
        EXPECT_GT(height, 4);
        EXPECT_LE(height + 1, maxLineHeight);

        std::vector<bool> covered(sheet.imageData().size(), false);
        // Printable ASCII, the letters of Latin-1 (all but its two signs) and the arrows of
        // the training panel.
        std::vector<char32_t> characters{U'\u2190', U'\u2191', U'\u2192', U'\u2193'};
        for (char32_t c = 32; c < 0x100; c = c == 126 ? 0xC0 : c + 1) {
            if (c != 0xD7 && c != 0xF7) {
                characters.push_back(c);
            }
        }
        for (char32_t c : characters) {
            SCOPED_TRACE("character " + std::to_string(static_cast<uint32_t>(c)));
            auto it = font.glyphMap().find(static_cast<char32_t>(c));
            ASSERT_NE(it, font.glyphMap().end());
            const OmfFont::Glyph g = it->second;
            EXPECT_GE(g.w, 2);
            EXPECT_EQ(g.h, height);
            ASSERT_GE(g.x, 1);
            ASSERT_GE(g.y, 1);
            ASSERT_LE(g.x + g.w, sheet.width());
            ASSERT_LE(g.y + g.h, sheet.height());
            int inked = 0;
            for (int y = g.y; y < g.y + g.h; ++y) {
                for (int x = g.x; x < g.x + g.w; ++x) {
                    size_t i = static_cast<size_t>(y) * sheet.width() + x;
                    covered[i] = true;
                    uint8_t p = sheet.imageData()[i];
                    inked += p != 0;
                    EXPECT_TRUE(p == 0 || ink.count(p)) << int(p);
                }
                // The last column keeps glyphs set side by side apart.
                EXPECT_EQ(sheet.imageData()[static_cast<size_t>(y) * sheet.width() + g.x + g.w - 1], 0);
            }
            EXPECT_EQ(inked > 0, c != ' ');
        }
        for (size_t i = 0; i < covered.size(); ++i) {
            if (!covered[i]) {
                ASSERT_EQ(sheet.imageData()[i], 0) << "ink outside the glyphs at pixel " << i;
            }
        }
    }

    std::filesystem::path data_;
    test::PopupRecorder recorder;
};

TEST_F(OwnArtworkTest, FontSheetsHoldEveryPrintableCharacter) {
    // Big font in entry 7, lines 18 window pixels apart at most; small font in the shade
    // of entries 1 to 7, lines 16 window pixels apart at most.
    checkFont("NETFONT1", 9, {7});
    checkFont("NETFONT2", 8, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(recorder.popups.empty());
}

// Each letter of Latin-1 is a picture of its own: no two alike, and none like a plain
// character, so that a path such as "OMF2097 Gr\u00f6\u00dfe" reads as it is.
TEST_F(OwnArtworkTest, Latin1LettersAreDrawnEachInItsOwnWay) {
    for (const char* name : {"NETFONT1", "NETFONT2"}) {
        SCOPED_TRACE(name);
        PCXImage sheet = loadPcx(data_ / (std::string(name) + ".PCX"));
        OmfFont font(data_ / (std::string(name) + ".txt"));
        // Keyed by text: GCC 12 warns falsely about comparing byte vectors when optimising.
        std::unordered_map<std::string, char32_t> seen;
        for (const auto& [c, g] : font.glyphMap()) {
            std::string picture(1, static_cast<char>(g.w));
            for (int y = g.y; y < g.y + g.h; ++y) {
                for (int x = g.x; x < g.x + g.w; ++x) {
                    picture.push_back(
                        sheet.imageData()[static_cast<size_t>(y) * sheet.width() + x] != 0 ? '#' : '.');
                }
            }
            auto [it, inserted] = seen.emplace(picture, c);
            if (!inserted && (c >= 0x80 || it->second >= 0x80)) {
                ADD_FAILURE() << "characters " << static_cast<uint32_t>(c) << " and "
                              << static_cast<uint32_t>(it->second) << " look alike";
            }
        }
    }
}

TEST_F(OwnArtworkTest, BackgroundGivesEveryMenuColourItsOwnLook) {
    PCXImage background = loadPcx(data_ / "NETARENA.PCX");
    ASSERT_TRUE(recorder.popups.empty());
    EXPECT_EQ(background.width(), 320);
    EXPECT_EQ(background.height(), 200);
    for (uint8_t p : background.imageData()) {
        ASSERT_GE(p, 64) << "the picture draws with entries the menus do not recolour";
    }

    const auto& palette = background.paletteData();
    auto entry = [&](int i) {
        return std::array<int, 3>{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    };
    auto brightness = [&](int i) { return entry(i)[0] + entry(i)[1] + entry(i)[2]; };

    std::set<std::array<int, 3>> bigColours;
    for (int i : {9, 10, 11, 12, 14, 15}) {
        bigColours.insert(entry(i));
    }
    EXPECT_EQ(bigColours.size(), 6u);
    EXPECT_LT(brightness(9), 60) << "the shadow is dark";
    for (int i : {10, 11, 12, 14, 15}) {
        EXPECT_GT(brightness(i), 250) << "entry " << i << " stands out from a dark backdrop";
    }

    std::set<std::array<int, 3>> shades;
    for (int first : {33, 41, 49, 57}) {
        for (int i = first; i < first + 7; ++i) {
            shades.insert(entry(i));
            if (i > first) {
                EXPECT_GT(brightness(i), brightness(i - 1)) << "shade " << i << " is one step lighter";
            }
        }
        EXPECT_GT(brightness(first + 6), 400);
    }
    EXPECT_EQ(shades.size(), 28u);
}

} // namespace
} // namespace wisp
