#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

using State = MainMenu::State;

class MainMenuTest : public MenuTest {};

TEST_F(MainMenuTest, TabRowWithThePlayListAbove) {
    start();
    const auto& drawn = frame(0);
    expectLine(drawn, "Play", 28, 280, fonts().bigFontHighlight1);
    expectLine(drawn, "Controls", 124, 280, fonts().bigFontNormal);
    expectLine(drawn, "Replay", 280, 280, fonts().bigFontNormal);
    expectLine(drawn, "Pilots", 400, 280, fonts().bigFontNormal);
    expectLine(drawn, "Settings", 504, 280, fonts().bigFontNormal);

    struct Item {
        const char* label;
        int x, y;
    } items[] = {{"Two Player Versus", 36, 40}, {"Training Mode", 36, 66},  {"Normal Start", 36, 92},
                 {"Enhancement", 36, 144},      {"Pilot 1 Name", 36, 170},  {"Pilot 2 Name", 360, 170},
                 {"Pilot 1 Color", 36, 196},    {"Pilot 2 Color", 360, 196}};
    for (const Item& item : items) {
        bool first = std::string(item.label) == "Two Player Versus";
        expectLine(drawn, item.label, item.x, item.y,
                   first ? fonts().bigFontHighlight1 : fonts().bigFontNormal);
    }
    expectLine(drawn, "0", 360, 144, fonts().bigFontNormal);
    EXPECT_TRUE(has(drawn, text("Fight against another player!", fonts().smallFontGray, 28, 302)));
    EXPECT_FALSE(hasText(drawn, "Check settings!"));
}

TEST_F(MainMenuTest, TabsWrapAndOtherInputsLeaveThemAlone) {
    start();
    struct Step {
        InputBinding input;
        int tab;
        const char* highlighted;
    } steps[] = {
        {kLeft, 4, "Settings"},        {kRight, 0, "Play"},       {kRight, 1, "Controls"},
        {kEscape, 1, "Controls"},      {kLetterA, 1, "Controls"}, {kLeft, 0, "Play"},
        {stick(0, -1), 4, "Settings"}, {hat(2), 0, "Play"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(describeBinding(s.input));
        press(s.input);
        EXPECT_EQ(menu().selectedIndex(), s.tab);
        EXPECT_EQ(menu().currentState(), State::MENU);
        EXPECT_EQ(fontOf(frame(0), s.highlighted), fonts().bigFontHighlight1);
    }
    // Up and down on the Play tab move through the game menu, not the tabs.
    press(kDown);
    EXPECT_EQ(menu().gameMenu().selectedIndex(), 1);
    EXPECT_EQ(menu().selectedIndex(), 0);
    EXPECT_EQ(menu().currentState(), State::MENU);
}

TEST_F(MainMenuTest, WithoutDosboxPlayIsRedAndPlayTabsAskToCheckSettings) {
    start({.dosbox = false});
    EXPECT_FALSE(menu().canPlay());
    auto drawn = frame(0);
    expectLine(drawn, "Play", 28, 280, fonts().bigFontRed);
    EXPECT_EQ(fontOf(frame(60), "Play"), fonts().bigFontRedLighter);
    EXPECT_TRUE(has(drawn, text("Check settings!", fonts().smallFontRed, 28, 302)));
    EXPECT_FALSE(hasText(drawn, "Two Player Versus"));

    press(kEnter);
    EXPECT_EQ(menu().currentState(), State::MENU);
    press(kRight, 2);
    EXPECT_TRUE(has(frame(0), text("Check settings!", fonts().smallFontRed, 28, 302)));
    press(kEnter);
    EXPECT_EQ(menu().currentState(), State::MENU);
    EXPECT_TRUE(session.commands.empty());

    // Controls and Settings still work.
    press(kLeft);
    press(kDown);
    press(kEnter);
    EXPECT_EQ(menu().currentState(), State::KEYCONFIG1);
    press(kEscape);
    press(kLeft, 2);
    press(kEnter);
    EXPECT_EQ(menu().currentState(), State::WISP_CONFIG);
}

TEST_F(MainMenuTest, PlayNeedsDosboxTheGameAndItsSoundSetup) {
    struct Case {
        const char* what;
        GameSetup setup;
        bool playable;
    } cases[] = {
        {"everything there", {}, true},
        {"no SETUP.EXE nor SETUP.CFG", {.setupExe = false, .setupCfg = false}, true},
        {"no SOUNDCRD.INF", {.soundcrd = false}, false},
        {"no FILE0001.EXE", {.file0001 = false}, false},
        {"no DOSBox", {.dosbox = false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game);
        start(c.setup);
        EXPECT_EQ(menu().canPlay(), c.playable);
        EXPECT_EQ(hasText(frame(0), "Check settings!"), !c.playable);
    }
}

TEST_F(MainMenuTest, TheGameFolderIsNotCheckedOnEveryFrame) {
    start();
    EXPECT_FALSE(hasText(frame(0), "Check settings!"));

    // The game disappears: drawing notices only at its slow steady pace.
    fs::remove(game / "FILE0001.EXE");
    for (int i = 1; i < MainMenu::playableRecheckFrames; ++i) {
        ASSERT_FALSE(hasText(frame(i), "Check settings!")) << "frame " << i;
    }
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));

    // It comes back: the end of a game checks again at once.
    writeFileAtomic(game / "FILE0001.EXE", std::string_view("MZ"));
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));
    project->dosBoxFinished();
    EXPECT_FALSE(hasText(frame(0), "Check settings!"));

    // A changed path is checked at once; so is every select on the tab row.
    const std::string folder = project->wispConf().omfPath();
    project->wispConf().setOmfPath((dir / "nowhere").string());
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));
    project->wispConf().setOmfPath(folder);
    EXPECT_FALSE(hasText(frame(0), "Check settings!"));
    fs::remove(game / "SOUNDCRD.INF");
    press(kEnter);
    EXPECT_TRUE(session.commands.empty());
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));
}

TEST_F(MainMenuTest, AttractModePlaysARandomReplayOnThe5401stIdleFrame) {
    addReplay("CRYSTAL.REC");
    start({.attract = true});
    idleFrames(3000);
    press(kLetterA); // any input restarts the count, even one that does nothing
    EXPECT_EQ(menu().idleCounter(), 0);
    idleFrames(MainMenu::idleLimit);
    EXPECT_TRUE(session.commands.empty());
    EXPECT_EQ(menu().currentState(), State::MENU);

    frame(0);
    ASSERT_EQ(session.commands.size(), 1u);
    EXPECT_NE(lastCommand().find("-c \"file0001 play CRYSTAL.REC\""), std::string::npos) << lastCommand();
    EXPECT_EQ(menu().currentState(), State::GAME);
    EXPECT_FALSE(hasText(frame(0), "Play")); // the tab row is hidden while the replay runs

    project->dosBoxFinished();
    EXPECT_EQ(menu().currentState(), State::MENU);
    EXPECT_EQ(menu().idleCounter(), 0);
    EXPECT_TRUE(hasText(frame(0), "Play"));
}

TEST_F(MainMenuTest, AttractModeWaitsWhenNothingCanBePlayed) {
    struct Case {
        const char* what;
        GameSetup setup;
        std::vector<std::string> replays;
    } cases[] = {
        {"no replay", {.attract = true}, {}},
        {"only a replay DOS cannot open", {.attract = true}, {"crystal-shirro.rec"}},
        {"DOSBox not configured", {.dosbox = false, .attract = true}, {"CRYSTAL.REC"}},
        {"no SETUP.CFG read yet", {.setupCfg = false, .attract = true}, {"CRYSTAL.REC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game);
        fs::create_directories(game);
        session.commands.clear();
        for (const auto& name : c.replays) {
            addReplay(name);
        }
        start(c.setup);
        idleFrames(MainMenu::idleLimit + 10);
        EXPECT_TRUE(session.commands.empty());
        EXPECT_EQ(menu().currentState(), State::MENU);
        // The tabs still answer.
        press(kRight);
        EXPECT_EQ(menu().selectedIndex(), 1);
        EXPECT_TRUE(popups.empty());
    }
}

TEST_F(MainMenuTest, FailedAttractStartIsReportedOnceAndTheMenuGoesOn) {
    addReplay("CRYSTAL.REC");
    start({.attract = true});
    session.failStarts = "Could not start program DOSBox.exe - Error 2";
    idleFrames(MainMenu::idleLimit + 1);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], "Runtime Error|Could not start program DOSBox.exe - Error 2");
    EXPECT_EQ(menu().currentState(), State::MENU);
    EXPECT_FALSE(project->games().running());
    // No popup on every following frame: the next try waits for another idle period.
    idleFrames(MainMenu::idleLimit);
    EXPECT_EQ(popups.size(), 1u);
    press(kRight);
    EXPECT_EQ(menu().selectedIndex(), 1);
}

TEST_F(MainMenuTest, SelectionsThatStartNothingLeaveTheMenuUsable) {
    struct Case {
        const char* what;
        GameSetup setup;
        bool withReplay;
        std::optional<std::string> failure;
        int tab;
    } cases[] = {
        {"a versus start that fails", {}, true, "Could not start program DOSBox.exe - Error 2", 0},
        {"a replay before SETUP.CFG was read", {.setupCfg = false}, true, std::nullopt, 2},
        {"a replay from an empty list", {}, false, std::nullopt, 2},
        {"a replay start that fails", {}, true, "Could not start program DOSBox.exe - Error 5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(game);
        fs::create_directories(game);
        if (c.withReplay) {
            addReplay("CRYSTAL.REC");
        }
        start(c.setup);
        session.failStarts = c.failure;
        press(kRight, c.tab);
        if (c.failure) {
            // The main loop shows the error as "Runtime Error".
            EXPECT_THROW(press(kEnter), std::runtime_error);
        } else {
            press(kEnter);
        }
        EXPECT_FALSE(project->games().running());
        EXPECT_EQ(menu().currentState(), State::MENU);
        EXPECT_EQ(menu().gameMenu().currentState(), GameMenu::State::MENU);
        EXPECT_TRUE(hasText(frame(0), "Play"));
        press(kLeft);
        EXPECT_EQ(menu().selectedIndex(), c.tab - 1 < 0 ? 4 : c.tab - 1);
    }
}

TEST_F(MainMenuTest, GameEndReturnsToTheTabsOnTheSameTab) {
    addReplay("CRYSTAL.REC");
    start();
    press(kRight, 2);
    press(kEnter);
    EXPECT_EQ(menu().currentState(), State::GAME);
    EXPECT_TRUE(project->games().running());
    // The replay list stays on screen without the tabs.
    auto drawn = frame(0);
    EXPECT_FALSE(hasText(drawn, "Replay"));
    EXPECT_TRUE(hasText(drawn, "Rounds -"));

    project->dosBoxFinished();
    EXPECT_EQ(menu().currentState(), State::MENU);
    EXPECT_EQ(menu().selectedIndex(), 2);
    EXPECT_EQ(fontOf(frame(0), "Replay"), fonts().bigFontHighlight1);
}

TEST_F(MainMenuTest, SetupRunFromSettingsReturnsToTheGameSettings) {
    start({.attract = true});
    press(kLeft);
    press(kDown);
    press(kEnter); // "OMF2097 Settings"
    ASSERT_EQ(menu().configMenu().currentState(), ConfigMenu::State::OMFCONF);
    press(kEnter); // "Run Setup"
    ASSERT_EQ(session.commands.size(), 1u);
    EXPECT_NE(lastCommand().find("-c \"setup\""), std::string::npos) << lastCommand();
    // Nobody touches the menu while the setup program runs: attract mode must not start a
    // second DOSBox.
    idleFrames(MainMenu::idleLimit + 100);
    EXPECT_EQ(session.commands.size(), 1u);

    project->dosBoxFinished();
    EXPECT_EQ(menu().currentState(), State::WISP_CONFIG);
    press(kDown);
    EXPECT_EQ(menu().configMenu().selectedIndex(), 1);
    press(kEscape);
    EXPECT_EQ(menu().currentState(), State::MENU);
}

TEST_F(MainMenuTest, APadTypesAPilotNameOnTheScreensKeyboard) {
    start();
    for (int i = 0; i < 12 && menu().gameMenu().selectedIndex() != 4; ++i) {
        press(hat(4)); // down to Pilot 1 Name
        frame(0);
    }
    press(padButton(0));
    PilotKeyboard& keys = menu().gameMenu().pilotKeyboard();
    ASSERT_TRUE(keys.isOpen());
    // It starts from the name there is.
    EXPECT_TRUE(hasText(frame(0), "Pilot 1 name:  Player 1_"));
    press(padButton(0)); // A
    press(hat(2));
    press(padButton(0)); // B
    press(hat(4), 4);    // the last row, below B: Delete
    press(padButton(0));
    EXPECT_TRUE(hasText(frame(0), "Pilot 1 name:  Player 1A_"));
    press(hat(2));
    press(padButton(0)); // Done
    EXPECT_FALSE(keys.isOpen());
    EXPECT_EQ(project->wispConf().p1Name(), "Player 1A");

    // Back leaves without a change; nothing was started on the way.
    press(padButton(0));
    ASSERT_TRUE(keys.isOpen());
    press(padButton(0));
    EXPECT_EQ(keys.text(), "Player 1AA");
    press(padButton(1));
    EXPECT_FALSE(keys.isOpen());
    EXPECT_EQ(project->wispConf().p1Name(), "Player 1A");
    EXPECT_EQ(menu().currentState(), State::MENU);
    EXPECT_TRUE(session.commands.empty());
}

TEST_F(MainMenuTest, EverythingWorksWithAPadAlone) {
    addReplay("CRYSTAL.REC");
    start();
    // Settings tab, Wisp Project Settings, Attract Mode on (up from the first line wraps to
    // the last, Scaling, then two lines up), back.
    press(hat(8));
    press(padButton(0));
    press(stick(1, -1));
    frame(0);
    press(stick(1, -1), 2);
    frame(0);
    press(padButton(0));
    EXPECT_TRUE(project->wispConf().attract());
    press(padButton(1));
    EXPECT_EQ(menu().currentState(), State::MENU);
    // Controls tab, Player 2 Controls, rebind Up with the pad.
    press(padButton(14, 2), 2);
    press(padButton(12, 4), 2);
    press(padButton(0));
    // The set opens on "Up": up to "Menu" and back down to it.
    press(padButton(11, 1));
    frame(0);
    press(padButton(12, 4));
    frame(0);
    press(padButton(0));
    press(padButton(5));
    EXPECT_EQ(project->wispConf().p2Config().up(), padButton(5));
    press(padButton(2));
    EXPECT_EQ(menu().currentState(), State::MENU);
    // Replay tab: play the replay.
    press(stick(0, 1));
    press(padButton(0));
    EXPECT_NE(lastCommand().find("play CRYSTAL.REC"), std::string::npos);
    project->dosBoxFinished();
    // Play tab: start a versus match.
    press(hat(8), 2);
    press(padButton(0));
    EXPECT_NE(lastCommand().find("file0001 two_player"), std::string::npos);
    project->dosBoxFinished();
    // Quit: Back on the tab row asks, any other input stays, Select quits.
    bool quitAsked = false;
    menu().setQuitAction([&] { quitAsked = true; });
    press(padButton(1));
    EXPECT_TRUE(hasText(
        frame(0), "Quit Wisp?  Select (Enter, or the pad's first button) quits.\nAny other input stays."));
    press(hat(2));
    EXPECT_EQ(menu().selectedIndex(), 0) << "the input that stays moved on";
    press(padButton(0));
    EXPECT_FALSE(quitAsked);
    project->dosBoxFinished();
    press(padButton(1));
    press(padButton(0));
    EXPECT_TRUE(quitAsked);
}

TEST_F(MainMenuTest, EveryPressIsLogged) {
    start();
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    ::testing::internal::CaptureStdout();
    press(kLetterA);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("InputBinding(type=KEY, controlId=-1, sdlKey=97, name=A, axisId=-1, direction=0)"),
              std::string::npos)
        << out;
}

// A refused start checks the settings again, so the list at the bottom names the reason, and
// the log says why; the window gaining the focus checks again too.
TEST_F(MainMenuTest, ARefusedStartSaysWhy) {
    start();
    ASSERT_TRUE(project->wispConf().errors().empty());
    fs::rename(dir / "DOSBox.exe", dir / "DOSBox-old.exe");
    // A fresh run of the log: a line equal to one an earlier test wrote is not folded away.
    flushRepeatedLine();
    testing::internal::CaptureStdout();
    press(kEnter);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(session.commands.empty());
    EXPECT_EQ(project->wispConf().errors(), std::vector<std::string>{"DOSBox location not configured!"});
    EXPECT_NE(log.find("Start refused: DOSBox location not configured!"), std::string::npos) << log;
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));

    fs::rename(dir / "DOSBox-old.exe", dir / "DOSBox.exe");
    fs::remove(game / "SOUNDCRD.INF");
    project->windowFocusGained();
    EXPECT_EQ(project->wispConf().errors(), std::vector<std::string>{"Please run OMF setup!"});
    EXPECT_TRUE(hasText(frame(0), "Check settings!"));
}

// Every start of DOSBox is logged with its command line; one that fails, with the reason.
TEST_F(MainMenuTest, LaunchesAreLoggedWithTheirCommandLineOrWhyTheyFailed) {
    start();
    struct Case {
        const char* what;
        std::optional<std::string> failure;
        std::string logged;
    } cases[] = {
        {"a versus start", std::nullopt, "Starting DOSBox (two_player): "},
        {"a failed start", "Could not start program DOSBox.exe - Error 2",
         "DOSBox not started (two_player): Could not start program DOSBox.exe - Error 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.failStarts = c.failure;
        flushRepeatedLine();
        testing::internal::CaptureStdout();
        if (c.failure) {
            EXPECT_THROW(press(kEnter), std::runtime_error);
        } else {
            press(kEnter);
        }
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (!c.failure) {
            ASSERT_EQ(session.commands.size(), 1u);
            EXPECT_NE(log.find(c.logged + session.commands.back().second), std::string::npos) << log;
            project->dosBoxFinished();
        }
    }
}

} // namespace
} // namespace wisp::menutest
