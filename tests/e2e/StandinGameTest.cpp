#include "StandinGame.h"

// The stand-in game's live mode itself, without the program's game link: the test plays the
// link's part from outside.

namespace wisp::e2e {
namespace {

class StandinGameTest : public StandinGameFixture {
protected:
    void SetUp() override {
        StandinGameFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A link that never writes: the test plays its part.
        start([](WispProject& p) { p.games().startVs(); }, nullptr, std::make_unique<GameLink>());
    }
};

TEST_P(StandinGameTest, PlaysTheScreensWithTheRecordsAtTheGamesAddresses) {
    ASSERT_TRUE(waitForPhase('S')) << "the stand-in did not start in live mode";
    note("DOSBox start to selection screen",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count()));
    EmulatedMemory mem = locate();
    if (HasFailure()) {
        return;
    }

    // Selection screen: the game's pilots where its pointers say, selection on, no match.
    EXPECT_EQ(mem.u32(kPilotPtr1), 0x1E0000u);
    EXPECT_EQ(mem.u32(kPilotPtr2), 0x1E1000u);
    auto name1 = mem.bytes(0x1E0000 + 4, 18);
    EXPECT_EQ(std::string(name1.begin(), name1.begin() + 11), std::string("GAMEPILOT1\0", 11));
    EXPECT_EQ(mem.u16(0x1E0000 + 0x10A), 250);
    EXPECT_EQ(mem.u32(kHarSelectAt), 0x80000000u);
    EXPECT_EQ(mem.u32(kHar1 + kEnemy), 0u);
    EXPECT_EQ(mem.bytes(0x1F77C6, 1)[0], 5);
    EXPECT_EQ(mem.bytes(0x1F4CDE, 1)[0], 5);

    // Two keys in the BIOS keyboard buffer, put there from outside as DOSBox's keyboard does.
    auto pushKey = [&](uint16_t key) {
        uint16_t tail = mem.u16(0x41C);
        uint16_t start = mem.u16(0x480);
        uint16_t end = mem.u16(0x482);
        mem.put16(0x400 + tail, key);
        tail = uint16_t(tail + 2 == end ? start : tail + 2);
        mem.put16(0x41C, tail);
    };
    pushKey(0x1E61);
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "KEYS.TXT")).size() == 1; }));

    note("step to versus screen", stepTo('V'));
    EXPECT_EQ(mem.u32(kVsMagicAt), 0x82838283u);
    EXPECT_EQ(mem.u32(kHarSelectAt), 0u);
    EXPECT_FALSE(fs::exists(game / "VS.BIN"));

    note("step to match", stepTo('M'));
    EXPECT_EQ(mem.u32(kVsMagicAt), 0u);
    EXPECT_EQ(mem.u32(kHar1 + kEnemy), kHar2);
    EXPECT_EQ(mem.u32(kHar2 + kEnemy), kHar1);

    // Leaving the versus screen wrote what the stand-in saw there: nothing changed the game's
    // own names, enhancements, palettes or selections.
    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 18), std::string("GAMEPILOT1") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(18, 18), std::string("GAMEPILOT2") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(36, 22), std::string(22, '\0'));
    for (size_t i = 0; i < 288; ++i) {
        ASSERT_EQ(uint8_t(vs[58 + i]), i & 0x3F) << "palette byte " << i;
        ASSERT_EQ(uint8_t(vs[346 + i]), 0x3F - (i & 0x3F)) << "selectpalette byte " << i;
    }
    EXPECT_EQ(vs[634], 5);
    EXPECT_EQ(vs[635], 5);

    // The match's first line: robots 1 and 2 with their pilots' health.
    const std::string initial = "00003000 00009000 000004D2 03 0025 00FA "
                                "00015000 00009100 000010E1 05 0029 012C";
    ASSERT_TRUE(runUntil([&] { return !lastLine(game / "RESETS.TXT").empty(); }));
    EXPECT_EQ(withoutTicks(lastLine(game / "RESETS.TXT")), initial);

    // A value written from outside is seen by the game at once.
    auto wrote = SteadyClock::now();
    mem.put(kHar1 + kAnim, {11});
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "RESETS.TXT")).size() == 2; }));
    note("outside write to RESETS.TXT line",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - wrote).count()));
    EXPECT_EQ(withoutTicks(lastLine(game / "RESETS.TXT")),
              "00003000 00009000 000004D2 0B 0025 00FA 00015000 00009100 000010E1 05 0029 012C");

    // A key during the match, then Escape ends the game; DOSBox runs "exit" after it.
    pushKey(0x3062);
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "KEYS.TXT")).size() == 2; }));
    playPastTheEmulatorsFirstSeconds();
    pushKey(0x011B);
    ASSERT_TRUE(waitForDosBoxEnd()) << "DOSBox did not end";
    EXPECT_EQ(test::readText(game / "PHASE.TXT"), "E");

    auto keys = lines(test::readText(game / "KEYS.TXT"));
    ASSERT_EQ(keys.size(), 3u);
    const std::vector<std::pair<std::string, char>> expected = {{"1E61", 'S'}, {"3062", 'M'}, {"011B", 'M'}};
    uint32_t previousTicks = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i].size(), 15u) << keys[i];
        EXPECT_EQ(keys[i].substr(0, 4), expected[i].first);
        EXPECT_EQ(keys[i][14], expected[i].second);
        uint32_t ticks = uint32_t(std::stoul(keys[i].substr(5, 8), nullptr, 16));
        EXPECT_GE(ticks, previousTicks) << keys[i];
        previousTicks = ticks;
    }
    // Nothing changed after the write, so no further line.
    EXPECT_EQ(lines(test::readText(game / "RESETS.TXT")).size(), 2u);
    EXPECT_NE(test::readText(game / "RANARGS.TXT").find("two_player"), std::string::npos);
    EXPECT_TRUE(popups.popups.empty());
}

// Ending on the versus screen, by a flag file made on the host while DOSBox runs, still
// writes what the stand-in saw there.
TEST_P(StandinGameTest, QuitFlagMadeWhileRunningEndsTheVersusScreenWithItsDump) {
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    playPastTheEmulatorsFirstSeconds();
    auto made = SteadyClock::now();
    test::writeText(game / "QUIT.FLG", "");
    ASSERT_TRUE(waitForDosBoxEnd()) << "DOSBox did not end";
    note("new QUIT.FLG to DOSBox's end",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - made).count()));
    EXPECT_EQ(test::readText(game / "PHASE.TXT"), "E");
    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 10), "GAMEPILOT1");
    EXPECT_FALSE(fs::exists(game / "RESETS.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Emulators, StandinGameTest, ::testing::ValuesIn(emulators()), emulatorName);

} // namespace
} // namespace wisp::e2e
