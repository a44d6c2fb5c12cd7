/*
 * Checks which bytes the screen hooks write into the emulated game, in which order and on which
 * frames. The fixture sets the pilot pointers, names and colours, a hook is called as the frame
 * loop would call it, and the recorded writes are compared with a list built by the helpers or
 * counted by address. The hooks take pilot addresses and screen probes from GameRecords, which
 * reads them through the same located memory, so the later tests cover its addresses, pointer
 * limits and probes on their own.
 */
#include "gamelink/ScreenHooks.h"
#include "GamelinkTestSupport.h"
#include "fakes/TestSupport.h"
#include "gamedata/PCXImage.h"
#include "gamelink/GameRecords.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wisp {
namespace {

using test::kEntry;
using Bytes = std::vector<uint8_t>;
using W = std::pair<int64_t, Bytes>;

constexpr int64_t kP1 = 0x300000;
constexpr int64_t kP2 = 0x310000;
constexpr int64_t kPalette = 0x1FEB5C + 0x1A1F;
// The two palettes lie 0x600 bytes apart, so a colour written to one at the slots used here does
// not reach into the other.
constexpr int64_t kSelectPalette = 0x1FEB5C + 0x201F;

class ScreenHooksTest : public ::testing::Test {
protected:
    // The colours are the hexadecimal form of kP1Colors and kP2Colors below, for example 102030
    // for 16, 32, 48. Both have to change together.
    ScreenHooksTest() {
        setPilots(kP1, kP2);
        settings.setP1Name("Alice");
        settings.setP2Name("Bob");
        settings.p1Colors() = {"FF0000", "00FF00", "FFFFFF"};
        settings.p2Colors() = {"0000FF", "808080", "102030"};
    }
    void setPilots(uint32_t p1, uint32_t p2) {
        m.process.poke32(kEntry + 0x1F7978, p1);
        m.process.poke32(kEntry + 0x1F797C, p2);
    }
    // The writes one name and colour block of `player` makes, byte by byte.
    static void expectNameAndColors(std::vector<W>& out, int64_t pilot, const std::string& name,
                                    const std::array<std::array<uint8_t, 3>, 3>& colors, int player) {
        // All 18 bytes of the name field are expected: for Alice five letters at offsets 4 to 8,
        // then 13 zeros that wipe out the rest of a longer name.
        for (size_t i = 0; i < 18; ++i) {
            out.push_back(
                {pilot + 4 + static_cast<int64_t>(i), {i < name.size() ? uint8_t(name[i]) : uint8_t(0)}});
        }
        expectColors(out, colors, player);
    }
    // Builds the expected colour writes. A colour becomes a ramp of 48 bytes, 16 entries of three,
    // and the whole ramp goes to the match palette before it goes to the selection palette.
    static void expectColors(std::vector<W>& out, const std::array<std::array<uint8_t, 3>, 3>& colors,
                             int player) {
        for (size_t k = 0; k < 3; ++k) {
            auto ramp = generateFlatColor(colors[k][0], colors[k][1], colors[k][2]);
            int64_t slot = ScreenHooks::colorSlots[player][k];
            // The ramps at slots 0 and 144 leave out their first entry, three bytes, so the game
            // keeps its own value there.
            size_t skip = slot == 0 || slot == 144 ? 3 : 0;
            for (int64_t palette : {kPalette, kSelectPalette}) {
                for (size_t i = skip; i < 48; ++i) {
                    out.push_back({palette + slot + static_cast<int64_t>(i), {ramp[i]}});
                }
            }
        }
    }
    // Counts writes that start exactly at this address. As the hooks write byte by byte, the count
    // tells how often a field was written.
    size_t writesAt(int64_t address) const {
        size_t n = 0;
        for (const auto& w : m.emulatedWrites()) {
            n += w.first == address ? 1 : 0;
        }
        return n;
    }
    // The range includes from and excludes to, and only a write's first byte is looked at.
    bool anyWriteBetween(int64_t from, int64_t to) const {
        for (const auto& w : m.emulatedWrites()) {
            if (w.first >= from && w.first < to) {
                return true;
            }
        }
        return false;
    }

    static constexpr std::array<std::array<uint8_t, 3>, 3> kP1Colors = {
        {{255, 0, 0}, {0, 255, 0}, {255, 255, 255}}};
    static constexpr std::array<std::array<uint8_t, 3>, 3> kP2Colors = {
        {{0, 0, 255}, {128, 128, 128}, {16, 32, 48}}};

    test::TempDir dir;
    WispConf settings{dir / "wispcfg.json"};
    // Order matters here: records and hooks are built on m.memory and settings, so these have to
    // be declared first.
    test::LocatedMemory m;
    GameRecords records{m.memory};
    ScreenHooks hooks{m.memory, records, settings};
};

TEST_F(ScreenHooksTest, VersusScreenWritesEnhancementThenNamesAndColoursInOrder) {
    settings.setEnhancement(3);
    hooks.vsScreenStarted();
    std::vector<W> expected;
    // The enhancement level fills 11 bytes, 0xA6 to 0xB0, and the writes alternate between the two
    // pilots at each offset.
    for (int64_t i = 0; i < 11; ++i) {
        expected.push_back({kP1 + 0xA6 + i, {3}});
        expected.push_back({kP2 + 0xA6 + i, {3}});
    }
    expectNameAndColors(expected, kP1, "Alice", kP1Colors, 0);
    expectNameAndColors(expected, kP2, "Bob", kP2Colors, 1);
    // Comparing whole lists catches surplus writes and a changed order as well as missing ones.
    EXPECT_EQ(m.emulatedWrites(), expected);
}

TEST_F(ScreenHooksTest, APlayerWithoutANameKeepsTheGamesNameAndColours) {
    // An empty name and one that is not set must act alike. Player 2 still gets the enhancement
    // level, here 0, but no colours, although the fixture has set three valid ones.
    for (std::optional<std::string> name : {std::optional<std::string>(""), std::optional<std::string>()}) {
        m.process.writes.clear();
        settings.setP2Name(name);
        hooks.vsScreenStarted();
        std::vector<W> expected;
        for (int64_t i = 0; i < 11; ++i) {
            expected.push_back({kP1 + 0xA6 + i, {0}});
            expected.push_back({kP2 + 0xA6 + i, {0}});
        }
        expectNameAndColors(expected, kP1, "Alice", kP1Colors, 0);
        EXPECT_EQ(m.emulatedWrites(), expected);
    }
}

TEST_F(ScreenHooksTest, WhiteTertiaryColourLeavesPaletteEntryZeroAlone) {
    m.process.poke(kEntry + kPalette, std::array<uint8_t, 3>{1, 2, 3});
    hooks.setPlayerColor(0, 255, 255, 255);
    auto writes = m.emulatedWrites();
    // Two palettes with 45 bytes each, as the first three of the 48 are left out. Index 44 is thus
    // the last byte in the first palette and index 45 the first in the second.
    ASSERT_EQ(writes.size(), 90u);
    EXPECT_EQ(writes.front().first, kPalette + 3);
    EXPECT_EQ(writes[44].first, kPalette + 47);
    EXPECT_EQ(writes[45].first, kSelectPalette + 3);
    EXPECT_EQ(m.process.peek(kEntry + kPalette, 3), (Bytes{1, 2, 3}));
    auto ramp = generateFlatColor(255, 255, 255);
    EXPECT_EQ(m.process.peek(kEntry + kSelectPalette + 3, 45), Bytes(ramp.begin() + 3, ramp.end()));
}

TEST_F(ScreenHooksTest, MatchStartWritesColoursButNotNames) {
    hooks.matchStarted();
    std::vector<W> expected;
    expectColors(expected, kP1Colors, 0);
    expectColors(expected, kP2Colors, 1);
    EXPECT_EQ(m.emulatedWrites(), expected);
    m.process.writes.clear();
    // 200 frames would include several of the 60-frame marks on which the other screens write
    // again.
    for (int i = 0; i < 200; ++i) {
        hooks.duringMatch();
    }
    EXPECT_TRUE(m.process.writes.empty());
}

TEST_F(ScreenHooksTest, VersusScreenOf150FramesRewritesAtFrames60And120) {
    hooks.vsScreenStarted();
    // The start is frame 0, and 149 calls follow. Writing at the start, at 60 and at 120 makes
    // three, and the counter ends at 149.
    for (int frame = 1; frame < 150; ++frame) {
        hooks.duringVs();
    }
    EXPECT_EQ(writesAt(kP1 + 4), 3u);
    EXPECT_EQ(writesAt(kP2 + 4), 3u);
    EXPECT_EQ(hooks.skip(), 149);
}

TEST_F(ScreenHooksTest, SelectionRewritesOncePerSecondOnlyOnTheRobotSelection) {
    for (int frame = 0; frame < 120; ++frame) {
        hooks.duringSelect(false);
    }
    EXPECT_TRUE(m.process.writes.empty());
    // The counter already stands at 120, since frames outside the robot selection count too. The
    // next 120 frames pass 180 and 240, hence two writes.
    for (int frame = 0; frame < 120; ++frame) {
        hooks.duringSelect(true);
    }
    EXPECT_EQ(writesAt(kP1 + 4), 2u);
    EXPECT_EQ(hooks.skip(), 240);
}

TEST_F(ScreenHooksTest, SelectionBeforeAnyVersusScreenReadsThePilotPointersFirst) {
    hooks.setSkipForTest(59);
    hooks.duringSelect(true);
    EXPECT_EQ(writesAt(kP1 + 4), 1u);
    EXPECT_EQ(writesAt(kP2 + 4), 1u);
    // A pilot address still at 0 would put the name at 4 to 21 and the enhancement level at 0xA6
    // to 0xB0, both inside this range.
    EXPECT_FALSE(anyWriteBetween(0, 0x200));
}

TEST_F(ScreenHooksTest, SelectionAfterAVersusScreenKeepsItsPilotAddresses) {
    hooks.vsScreenStarted();
    // The pointers change after the versus screen read them. The selection hook goes on using the
    // addresses it already has and does not read them again.
    setPilots(0x320000, 0x330000);
    m.process.writes.clear();
    hooks.setSkipForTest(59);
    hooks.duringSelect(true);
    EXPECT_EQ(writesAt(kP1 + 4), 1u);
    EXPECT_EQ(writesAt(0x320000 + 4), 0u);
}

class BadPilotPointerTest : public ScreenHooksTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BadPilotPointerTest, SkipsThatPilotsRecordAndLogsOnce) {
    setPilots(GetParam(), kP2);
    std::string printed = test::printedBy([&] {
        // Called twice to show that the message comes only once, while player 2's data is written
        // both times; hence the counts of 2 below.
        hooks.vsScreenStarted();
        hooks.vsScreenStarted();
    });
    // Nothing outside the emulated memory was tried, nothing went to player 1's record.
    EXPECT_EQ(printed.find("outside the emulated memory"), std::string::npos) << printed;
    // The first and the last occurrence are at the same position only if there is just one. Both
    // searches also agree when the text is missing, so the next check is needed too.
    EXPECT_EQ(printed.find("Player 1's pilot record is not written"),
              printed.rfind("Player 1's pilot record is not written"));
    EXPECT_NE(printed.find("Player 1's pilot record is not written"), std::string::npos);
    EXPECT_FALSE(anyWriteBetween(0, 0x200));
    EXPECT_FALSE(anyWriteBetween(0xFFFF00, 0x1000000));
    // These are addresses in the process, not in the emulated machine. A write may end exactly at
    // the end of the emulated memory but not beyond it.
    for (const auto& w : m.process.writes) {
        EXPECT_GE(w.address, kEntry);
        EXPECT_LT(w.address + w.bytes.size(), kEntry + 0x1000000 + 1);
    }
    // Player 2 and both players' colours are still written.
    EXPECT_EQ(writesAt(kP2 + 4), 2u);
    EXPECT_EQ(writesAt(kP2 + 0xA6), 2u);
    // Colours go to the shared palettes and not to the pilot record, so player 1's colour at slot
    // 96 is written despite the bad pointer.
    EXPECT_EQ(writesAt(kPalette + 96), 2u);
}

// A record needs 0x10C bytes, so 0xFFFEF4 is the last address at which it fits and one more is too
// far. 0xFFFF00 lies inside the memory but leaves only 0x100 bytes.
INSTANTIATE_TEST_SUITE_P(Pointers, BadPilotPointerTest,
                         ::testing::Values(0u, 0xFFFF00u, 0xFFFEF4u + 1, 0x1000000u, 0xFFFFFFFFu));

TEST_F(ScreenHooksTest, APilotRecordEndingAtTheLastByteIsWritten) {
    // The record ends exactly at 0x1000000, the counterpart to the pointer one byte higher that is
    // refused above.
    setPilots(0x1000000 - 0x10C, kP2);
    hooks.vsScreenStarted();
    EXPECT_EQ(writesAt(0x1000000 - 0x10C + 4), 1u);
}

struct ColorListCase {
    std::vector<std::string> colors;
    bool written;
};

void PrintTo(const ColorListCase& c, std::ostream* os) {
    *os << c.colors.size() << " colours";
    for (const std::string& color : c.colors) {
        *os << ' ' << color;
    }
}

class ColorListTest : public ScreenHooksTest, public ::testing::WithParamInterface<ColorListCase> {};

TEST_P(ColorListTest, APlayerWithoutThreeColoursKeepsTheGamesColoursButGetsTheName) {
    settings.p1Colors() = GetParam().colors;
    hooks.vsScreenStarted();
    EXPECT_EQ(writesAt(kP1 + 4), 1u);
    // Slot 96 belongs to player 1 and slot 240 to player 2, whose colours must not suffer from
    // player 1's list.
    EXPECT_EQ(writesAt(kPalette + 96), GetParam().written ? 1u : 0u);
    EXPECT_EQ(writesAt(kPalette + 240), 1u);
}

// Too few colours, a text that is not hexadecimal and a short form of three digits each drop the
// whole list, not just one colour. Lower case is accepted, and a fourth colour does no harm.
INSTANTIATE_TEST_SUITE_P(Lists, ColorListTest,
                         ::testing::Values(ColorListCase{{}, false},
                                           ColorListCase{{"FF0000", "00FF00"}, false},
                                           ColorListCase{{"FF0000", "zzzzzz", "FFFFFF"}, false},
                                           ColorListCase{{"FF0000", "00FF00", "FFF"}, false},
                                           ColorListCase{{"ff0000", "00FF00", "FFFFFF", "000000"}, true}));

TEST(GameRecordsTest, FieldAddresses) {
    // Not attached to any process: the field addresses are plain sums and need no read.
    EmulatorMemory memory;
    GameRecords records(memory);
    PilotStruct pilot{0x123456};
    EXPECT_EQ(pilot.name(), 0x123456 + 4);
    EXPECT_EQ(pilot.enhancementLevel(), 0x123456 + 0xA6);
    EXPECT_EQ(pilot.hp(), 0x123456 + 0x108);
    EXPECT_EQ(pilot.hpMax(), 0x123456 + 0x10A);
    EXPECT_EQ(records.p2har().posX(), 0x220038 + 0xA8);
    EXPECT_EQ(records.p1har().posY(), 0x215038 + 0xAC);
    EXPECT_EQ(records.p1har().anim(), 0x215038 + 0x4C);
    EXPECT_EQ(records.p1har().stun(), 0x215038 + 0x88);
    EXPECT_EQ(records.video().palette(), 0x1FEB5C + 0x1A1F);
    EXPECT_EQ(records.video().selectpalette(), 0x1FEB5C + 0x201F);
}

TEST(GameRecordsTest, PilotPointersAreReadAsUnsigned) {
    test::LocatedMemory m;
    m.process.poke32(kEntry + 0x1F7978, 0x300000);
    // Read as a signed 32-bit number this pointer would be negative. It must stay 0x80000000,
    // which lies past the emulated memory and so makes the record unusable.
    m.process.poke32(kEntry + 0x1F797C, 0x80000000);
    GameRecords records(m.memory);
    records.readPilotPointers();
    EXPECT_EQ(records.p1struct().ptrAddr, 0x300000);
    EXPECT_EQ(records.p2struct().ptrAddr, 0x80000000LL);
    EXPECT_FALSE(records.p2struct().usable());
}

// One value placed at one address, and the answer each of the three probes must give to it.
struct ProbeCase {
    int64_t address;
    uint32_t value;
    bool match, vs, select;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
    *os << std::hex << "0x" << c.value << " at 0x" << c.address;
}

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, ProbesAnswerFromOneValue) {
    test::LocatedMemory m;
    m.process.poke32(kEntry + GetParam().address, GetParam().value);
    GameRecords records(m.memory);
    EXPECT_EQ(records.isMatchStarted(), GetParam().match);
    EXPECT_EQ(records.isVsScreen(), GetParam().vs);
    EXPECT_EQ(records.isHarSelect(), GetParam().select);
    // The probes may only read, since they also run while the game is on some other screen.
    EXPECT_TRUE(m.process.writes.empty());
}

// The versus screen needs its exact mark, so one more is refused. The selection needs the top bit,
// which 0x7FFFFFFF lacks. A match needs any nonzero value in its field, and a value elsewhere
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Values, ProbeTest,
                         ::testing::Values(ProbeCase{0x2460F0, 0x82838283, false, true, false},
                                           ProbeCase{0x2460F0, 0x82838284, false, false, false},
                                           ProbeCase{0x15E310, 0x80000000, false, false, true},
                                           ProbeCase{0x15E310, 0xFFFFFFFF, false, false, true},
                                           ProbeCase{0x15E310, 0x7FFFFFFF, false, false, false},
                                           ProbeCase{0x215038 + 0xF8, 1, true, false, false},
                                           ProbeCase{0x215038 + 0xF8, 0x220038, true, false, false},
                                           ProbeCase{0x100, 1, false, false, false}));

} // namespace
} // namespace wisp
