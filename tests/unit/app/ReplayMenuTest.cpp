/*
 * Drives the Replay tab through key presses and checks what is drawn and which commands reach the
 * recording session. A test usually writes recordings with chosen modification times into the game
 * folder, calls start() so that the menu lists them, opens the tab, and then alternates press()
 * with frame(0). The file time matters because the list shows it as the text of each line, which
 * is how the tests tell replays apart. After a replay has been started, dosBoxFinished() has to be
 * called before the menu is used further. The last two tests check the file name rule and the time
 * text on their own.
 */
#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

class ReplayMenuTest : public MenuTest {
protected:
    // Opens the Replay tab.
    void openTab() { press(kRight, 2); }
};

constexpr int64_t march7 = 1709802300000; // 2024-03-07T09:05:00Z

TEST_F(ReplayMenuTest, ListsRecFilesByNameAndSkipsTheRest) {
    addReplay("b.rec", {.p1 = "Bee"});
    addReplay("A.REC", {.p1 = "Ay"});
    writeFileAtomic(game / "notes.txt", replayBytes({}));
    writeFileAtomic(game / "SHORT.REC", std::string_view("too short"));
    fs::create_directories(game / "DIR.REC");
    fs::create_directories(game / "sub");
    writeFileAtomic(game / "sub" / "C.REC", replayBytes({}));
    start();
    const auto& replays = menu().replayMenu().replays();
    ASSERT_EQ(replays.size(), 2u);
    EXPECT_EQ(replays[0].path().filename(), "A.REC");
    EXPECT_EQ(replays[1].path().filename(), "b.rec");
}

TEST_F(ReplayMenuTest, DetailsOfTheHighlightedReplay) {
    // The game's own recording when it is at hand, else one written to match it.
    fs::path fixture = fs::path(WISP_FIXTURES_DIR) / "crystal-shirro.rec";
    // Both branches have to satisfy the same expectations below, so the defaults of addReplay must
    // stay in step with the recording: the same pilots, robots, arena and options, and 1020 as the
    // last tick.
    if (fs::exists(fixture)) {
        fs::copy_file(fixture, game / "CRYSTAL.REC");
    } else {
        addReplay("CRYSTAL.REC");
    }
    // Set after both branches, so the date on the line does not depend on when the file was copied
    // or written. The extra 3000 ms make the seconds appear as ":03".
    setFileTime(game / "CRYSTAL.REC", march7 + 3000);
    start();
    openTab();
    const auto& drawn = frame(0);
    expectLine(drawn, "2024-03-07T09:05:03", 36, 40, fonts().bigFontHighlight1);
    const int sand = fonts().smallFontSand;
    const int yellow = fonts().smallFontYellow;
    // Text aligned to the right is handed to the drawing code with its characters reversed, so
    // "Last frame - 1020" is expected here as "0201 - emarf tsaL".
    std::vector<Draw> details = {
        text("Crystal/Jaguar vs. Shirro/Chronos", sand, 28, 302),
        text("0201 - emarf tsaL", yellow, 612, 302, TextAlignment::RIGHT),
        text("Rounds -", sand, 28, 318),
        text("Best 2 of 3", yellow, 98, 318),
        text("Hazards -", sand, 194, 318),
        text("On", yellow, 266, 318),
        text("Hyper -", sand, 304, 318),
        text("Off", yellow, 360, 318),
        text("Rehit -", sand, 402, 318),
        text("Off", yellow, 456, 318),
        text("Power Plant", yellow, 500, 318),
    };
    for (const Draw& d : details) {
        EXPECT_TRUE(has(drawn, d)) << d.text;
    }
    EXPECT_FALSE(hasText(drawn, std::string(ReplayMenu::unplayableNote)));
}

// Robot indexes 20 and -1 lie on either side of the known range and both give "Unknown", as does
// the arena. With no ticks there is no last frame, so the text is "none", reversed like other
// right-aligned text. None of this stops the replay from being played, as the Enter at the end
// shows.
TEST_F(ReplayMenuTest, ReplaysWithoutEventsOrWithUnknownIndexesShowPlaceholders) {
    addReplay("ODD.REC",
              {.p1Har = 20, .p2Har = -1, .stageByte = 0x74, .powerWord = 0x3800, .option = 1, .ticks = {}});
    start();
    openTab();
    const auto& drawn = frame(0);
    EXPECT_TRUE(has(drawn, text("Crystal/Unknown vs. Shirro/Unknown", fonts().smallFontSand, 28, 302)));
    EXPECT_TRUE(
        has(drawn, text("enon - emarf tsaL", fonts().smallFontYellow, 612, 302, TextAlignment::RIGHT)));
    EXPECT_TRUE(has(drawn, text("Unknown", fonts().smallFontYellow, 500, 318)));
    EXPECT_TRUE(has(drawn, text("Best 4 of 7", fonts().smallFontYellow, 98, 318)));
    // Hyper and rehit on.
    EXPECT_TRUE(has(drawn, text("On", fonts().smallFontYellow, 360, 318)));
    EXPECT_TRUE(has(drawn, text("On", fonts().smallFontYellow, 456, 318)));
    press(kEnter);
    EXPECT_NE(lastCommand().find("play ODD.REC"), std::string::npos);
}

TEST_F(ReplayMenuTest, ListScrollsEightLinesAtATime) {
    // Replay i is dated i minutes after the first, so each line tells which replay it is.
    for (int i = 0; i < 10; ++i) {
        addReplay("R" + std::to_string(i) + ".REC", {}, march7 + 60000 * i);
    }
    start();
    openTab();
    // Collects the list lines from one frame, in the order they were drawn, and the position of
    // the highlighted one, or -1 if none is. Shadow copies would count a line twice, and draws
    // from y 280 down belong to the details. The eight lines start at y 40, 26 apart, so the last
    // is at 222.
    auto shownLines = [&](const std::vector<Draw>& drawn) {
        std::vector<std::string> lines;
        int highlighted = -1;
        for (const Draw& d : drawn) {
            if (d.id == fonts().bigFontShadow || d.y >= 280) {
                continue;
            }
            if (d.text.rfind("2024-03-07T09:", 0) == 0) {
                EXPECT_EQ(d.x, 36);
                EXPECT_EQ(d.y, 40 + 26 * static_cast<int>(lines.size()));
                if (d.id == fonts().bigFontHighlight1) {
                    highlighted = static_cast<int>(lines.size());
                }
                // The prefix "2024-03-07T09:" is 14 characters long, so the two after it are the
                // minute.
                lines.push_back(d.text.substr(14, 2));
            }
        }
        return std::make_pair(lines, highlighted);
    };
    // The steps build on each other: each goes on from where the one before left the highlight.
    // The ten replays carry minutes 05 to 14. Seven presses reach the bottom line without
    // scrolling, the eighth and ninth move the window by one line each, and the tenth wraps round.
    // A count of 0 checks the state just after opening.
    struct Step {
        InputBinding input;
        int times;
        std::vector<std::string> lines; // the minute of each line shown
        int highlighted;                // line on screen
    } steps[] = {
        {kDown, 0, {"05", "06", "07", "08", "09", "10", "11", "12"}, 0},
        {kDown, 7, {"05", "06", "07", "08", "09", "10", "11", "12"}, 7},
        {kDown, 1, {"06", "07", "08", "09", "10", "11", "12", "13"}, 7},
        {kDown, 1, {"07", "08", "09", "10", "11", "12", "13", "14"}, 7},
        {kDown, 1, {"05", "06", "07", "08", "09", "10", "11", "12"}, 0}, // past the last: back to the top
        {kUp, 1, {"07", "08", "09", "10", "11", "12", "13", "14"}, 7},   // up from the first: the last
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.times);
        for (int i = 0; i < s.times; ++i) {
            press(s.input);
            frame(0);
        }
        auto [lines, highlighted] = shownLines(frame(0));
        EXPECT_EQ(lines, s.lines);
        EXPECT_EQ(highlighted, s.highlighted);
    }
}

TEST_F(ReplayMenuTest, ReplaysDosCannotOpenAreMarkedAndNeverPlayed) {
    addReplay("CRYSTAL.REC", {}, march7);
    addReplay("crystal-shirro.rec", {}, march7 + 60000);
    addReplay("my game.rec", {}, march7 + 120000);
    start();
    openTab();
    ASSERT_EQ(menu().replayMenu().replays().size(), 3u);

    // Sorted: "CRYSTAL.REC", "crystal-shirro.rec", "my game.rec".
    struct Case {
        // Position in the sorted list and also the minutes added to march7, so the files' dates
        // must rise in the order of their names.
        int index;
        bool playable;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Emptied for each line, so that the count after Enter covers this line alone.
        session.commands.clear();
        const auto& drawn = frame(0);
        std::string date = replayTimeText(march7 + 60000 * c.index);
        EXPECT_EQ(fontOf(drawn, date), c.playable ? fonts().bigFontHighlight1 : fonts().bigFontRed);
        EXPECT_EQ(has(drawn, text(std::string(ReplayMenu::unplayableNote), fonts().smallFontRed, 28, 334)),
                  !c.playable);
        press(kEnter);
        EXPECT_EQ(session.commands.size(), c.playable ? 1u : 0u);
        if (c.playable) {
            EXPECT_NE(lastCommand().find("play CRYSTAL.REC"), std::string::npos);
            // Ends the run that Enter started, so that the menu takes the next Down.
            project->dosBoxFinished();
        }
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        press(kDown);
    }

    // Attract mode picks only the playable one.
    for (uint32_t seed = 0; seed < 5; ++seed) {
        session.commands.clear();
        menu().replayMenu().seedRandom(seed);
        menu().replayMenu().randomReplay();
        ASSERT_EQ(session.commands.size(), 1u);
        EXPECT_NE(lastCommand().find("play CRYSTAL.REC"), std::string::npos);
        project->dosBoxFinished();
    }
}

// Starts without setup.cfg. The replay has a valid name and content, so the missing options are
// the only thing that can hold it back, and Enter must neither send a command nor leave the menu.
TEST_F(ReplayMenuTest, ReplayBeforeTheGameOptionsWereReadSaysWhyOnScreen) {
    addReplay("CRYSTAL.REC", {}, march7);
    start({.setupCfg = false});
    openTab();
    const Draw note = text(std::string(ReplayMenu::noSetupNote), fonts().smallFontRed, 28, 334);
    EXPECT_TRUE(has(frame(0), note));
    press(kEnter);
    EXPECT_TRUE(session.commands.empty());
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
    EXPECT_TRUE(has(frame(0), note));

    // Once the game has written its options, the note goes and the replay plays.
    writeFileAtomic(game / "setup.cfg", OMFConf().buildFile(true));
    // The tab stays open across this load, so the note has to vanish on the next frame without the
    // list being opened again.
    project->setupFile().load();
    EXPECT_FALSE(has(frame(0), note));
    press(kEnter);
    EXPECT_EQ(session.commands.size(), 1u);
}

TEST_F(ReplayMenuTest, ReplaysWhoseEventsCannotBeReadAreListedInRedWithTheReason) {
    addReplay("GOOD.REC", {}, march7);
    // Events cut short: three bytes of a record that needs six.
    std::vector<uint8_t> cut = replayBytes({.ticks = {10, 20}});
    cut.insert(cut.end(), {1, 2, 3});
    writeFileAtomic(game / "CUT.REC", cut);
    setFileTime(game / "CUT.REC", march7 + 60000);
    // Far larger than any recording: only its header is read (a sparse file).
    writeFileAtomic(game / "HUGE.REC", replayBytes({}));
    fs::resize_file(game / "HUGE.REC", Replay::maxFileSize + 7);
    // The time is set last because writing and resizing a file both change its modification time.
    setFileTime(game / "HUGE.REC", march7 + 120000);
    start();
    openTab();

    const auto& replays = menu().replayMenu().replays();
    ASSERT_EQ(replays.size(), 3u);
    // Sorted: "CUT.REC", "GOOD.REC", "HUGE.REC". The list keeps no events, only their count.
    EXPECT_EQ(replays[0].eventCount(), 2u);
    // The whole records before the cut still count: ticks 10 and 20 give two events and a last
    // tick of 20.
    EXPECT_EQ(replays[0].lastTick(), 20);
    EXPECT_EQ(replays[1].eventCount(), 3u);
    for (const Replay& replay : replays) {
        EXPECT_TRUE(replay.events().empty());
    }

    // In the order of the list, which goes by name: CUT, GOOD, HUGE. The times are out of order on
    // purpose of lookup only, as each one identifies the line to check.
    struct Case {
        int64_t time;
        const char* note; // nothing for a playable replay
    } cases[] = {
        {march7 + 60000, "Replay event record at offset 1236 is cut short"},
        {march7, nullptr},
        {march7 + 120000, "The file is larger than 16 MiB, so its events were not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(replayTimeText(c.time));
        session.commands.clear();
        const auto& drawn = frame(0);
        EXPECT_EQ(fontOf(drawn, replayTimeText(c.time)),
                  c.note ? fonts().bigFontRed : fonts().bigFontHighlight1);
        if (c.note) {
            EXPECT_TRUE(has(drawn, text(c.note, fonts().smallFontRed, 28, 334)));
        }
        press(kEnter);
        EXPECT_EQ(session.commands.size(), c.note ? 0u : 1u);
        if (!c.note) {
            project->dosBoxFinished();
        }
        press(kDown);
    }
}

// The name before the dot has one to eight characters and the extension is REC in either case.
// "12345678.Rec" passes and "123456789.REC" does not. A second dot, a space, a plus sign or a
// letter outside ASCII also rules a name out, while the listed punctuation is allowed.
TEST(ReplayNameTest, OnlyDosNamesArePlayable) {
    struct Case {
        const char* name;
        bool dos;
    } cases[] = {
        {"CRYSTAL.REC", true}, {"a.rec", true},          {"12345678.Rec", true}, {"_-!#$()@.REC", true},
        {"{~}.rec", true},     {"123456789.REC", false}, {".REC", false},        {"my game.rec", false},
        {"A.B.REC", false},    {"CRYSTAL.RECS", false},  {"CRYSTAL.TXT", false}, {"ÄRGER.REC", false},
        {"A+B.REC", false},    {"CRYSTAL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isDosReplayName(c.name), c.dos);
    }
}

// Uses the menu fixture for its control of the time zone: the first expectations hold only if the
// test starts out in UTC.
class ReplayTimeTest : public MenuTest {};

// Seconds are left out only when both they and the milliseconds are zero: 5 ms past the minute
// still gives ":00.005". The time -1 needs rounding down, to the last second of 1969 plus 999 ms;
// rounding towards zero would give second 0 and a negative remainder.
TEST_F(ReplayTimeTest, LocalDateAndTimeWithSecondsAndMillisecondsOnlyWhenSet) {
    struct Case {
        int64_t timestamp;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00"},
        {march7, "2024-03-07T09:05"},
        {march7 + 3000, "2024-03-07T09:05:03"},
        {march7 + 3123, "2024-03-07T09:05:03.123"},
        {march7 + 5, "2024-03-07T09:05:00.005"},
#ifndef _WIN32
        // Windows' C runtime knows no local time before 1970.
        {-1, "1969-12-31T23:59:59.999"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(replayTimeText(c.timestamp), c.text);
    }
    // In a zone two hours east of UTC.
    setTimeZone("XYZ-2");
    // In a POSIX zone string the number is what must be added to local time to get UTC, so "XYZ-2"
    // lies east. 09:06 UTC therefore reads 11:06.
    EXPECT_EQ(replayTimeText(0), "1970-01-01T02:00");
    EXPECT_EQ(replayTimeText(march7 + 60000), "2024-03-07T11:06");
}

} // namespace
} // namespace wisp::menutest
