/*
 * Drives the settings menu by key presses and checks three results: the text drawn, the settings
 * stored in the project and the dialogs or popups asked for. A test calls start() first, then
 * opens a category and moves to a row. Answers for the file and folder dialogs are queued in the
 * window before the Enter that opens the dialog; with no answer queued, the dialog counts as
 * cancelled. A frame is drawn after the last key so that the checks see its effect.
 */
#include "MenuTestSupport.h"

namespace wisp::menutest {
namespace {

using CState = ConfigMenu::State;

// The DOSBox program as the file dialog offers it: on Windows the programs that end in
// ".exe", elsewhere (/usr/bin/dosbox has no extension) every file.
#ifdef _WIN32
constexpr const char* kDosboxTitle = "Select DOSBox.exe";
constexpr const char* kDosboxFilter = "*.exe";
constexpr const char* kDosboxFilterDesc = "executable files";
constexpr const char* kDosboxStartName = "DOSBox.exe";
#else
constexpr const char* kDosboxTitle = "Select the DOSBox program";
constexpr const char* kDosboxFilter = "";
constexpr const char* kDosboxFilterDesc = "";
// Appended to "./" when no program is set, so here the dialog's start is the bare working folder,
// while on Windows it ends in a suggested file name.
constexpr const char* kDosboxStartName = "";
#endif

// Paths to and from the UTF-8 text the settings keep. (On Windows the narrow conversions of
// std::filesystem use the system's code page instead.)
fs::path fromUtf8(std::string_view text) {
    // The bytes are copied unchanged into char8_t, the character type that makes fs::path read
    // them as UTF-8 on every system.
    return fs::path(std::u8string(text.begin(), text.end()));
}
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class ConfigMenuTest : public MenuTest {
protected:
    ConfigMenu& config() { return menu().configMenu(); }
    // Opens the Settings tab's category `category`.
    void openCategory(int category) {
        press(kLeft);
        press(kDown, category);
        press(kEnter);
    }
    // Moves to `row` of the open list and draws a frame so that the highlight is settled.
    void goToRow(int row) {
        // The index is read again after each key, so the helper works from wherever the highlight
        // stands. The row must exist in the open list, because the loop ends on arrival and not
        // before.
        while (config().selectedIndex() != row) {
            press(row > config().selectedIndex() ? kDown : kUp);
        }
        frame(0);
    }
};

TEST_F(ConfigMenuTest, CategoryList) {
    // Without the setup program the game's category is drawn red, but red does not lock it:
    // GameSettingsNeedSetupOrASetupFile opens it in the same state because a SETUP.CFG is there.
    start({.setupExe = false});
    press(kLeft);
    const auto& drawn = frame(0);
    expectLine(drawn, "Wisp Project Settings", 36, 40, fonts().bigFontHighlight1);
    // The game's settings need DOSBox and the game's setup program.
    expectLine(drawn, "OMF2097 Settings", 36, 66, fonts().bigFontRed);
    expectLine(drawn, "DOSBox Settings", 36, 92, fonts().bigFontNormal);
    EXPECT_TRUE(has(drawn, text("Change settings for this app.", fonts().smallFontGray, 28, 302)));
    press(kDown, 2);
    EXPECT_TRUE(has(frame(0), text("Change settings for DOSBox.", fonts().smallFontGray, 28, 302)));
    // Moving the highlight changes the help line but must not open the category; that takes Enter.
    EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
}

TEST_F(ConfigMenuTest, ProgramSettingsShowPathsAndToggles) {
    start();
    openCategory(0);
    ASSERT_EQ(menu().currentState(), MainMenu::State::WISP_CONFIG);
    ASSERT_EQ(config().currentState(), CState::WISPCONF);
    // Paths at the right edge are drawn with their characters in reverse order, so the expected
    // text is turned the same way: "/a/b" is looked for as "b/a/".
    auto reversed = [](std::string s) { return std::string(s.rbegin(), s.rend()); };
    const auto& drawn = frame(0);
    // Lines are 26 apart, and an option with a path takes two of them: the label at 40 and its
    // path at 66 push the next label to 92. The third option, row 2, therefore stands at 144.
    expectLine(drawn, "DOSBox location", 36, 40, fonts().bigFontHighlight1);
    EXPECT_TRUE(has(drawn, text(reversed((dir / "DOSBox.exe").string()), fonts().smallFontYellow, 604, 66,
                                TextAlignment::RIGHT)));
    expectLine(drawn, "OMF location", 36, 92, fonts().bigFontNormal);
    EXPECT_TRUE(
        has(drawn, text(reversed(game.string()), fonts().smallFontYellow, 604, 118, TextAlignment::RIGHT)));
    expectLine(drawn, "Joystick Support", 36, 144, fonts().bigFontNormal);
    expectLine(drawn, "On", 604, 144, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "Save Replays", 36, 170, fonts().bigFontNormal);
    expectLine(drawn, "Off", 604, 170, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "Attract Mode", 36, 196, fonts().bigFontNormal);
    expectLine(drawn, "Off", 604, 196, fonts().bigFontNormal, TextAlignment::RIGHT);
    EXPECT_TRUE(has(drawn, text("Set the location for DOSBox", fonts().smallFontGray, 28, 302)));

    // Joystick support off: the window is told and the value turns, highlighted with its row.
    goToRow(2);
    press(kEnter);
    EXPECT_FALSE(project->wispConf().joyEnabled());
    // The window keeps the calls it got; the last one must carry the new value, since a changed
    // setting alone would leave the joystick running.
    EXPECT_EQ(window.joystickEnabled.back(), false);
    const auto& after = frame(0);
    expectLine(after, "Off", 604, 144, fonts().bigFontHighlight1, TextAlignment::RIGHT);
    EXPECT_TRUE(
        has(after, text("Turn this off if you are using a program like AntiMicro to map controllers to "
                        "the\nkeyboard.",
                        fonts().smallFontGray, 28, 302)));
    struct Toggle {
        int row;
        bool (WispConf::*value)() const;
    } toggles[] = {{3, &WispConf::saveReplays}, {4, &WispConf::attract}};
    // Both options start as "Off" in the frame checked above, so the first Enter must give true
    // and the second must bring back false.
    for (const Toggle& t : toggles) {
        goToRow(t.row);
        press(kEnter);
        EXPECT_TRUE((project->wispConf().*t.value)());
        press(kEnter);
        EXPECT_FALSE((project->wispConf().*t.value)());
    }
}

TEST_F(ConfigMenuTest, FileAndFolderDialogs) {
    start();
    // The separator is a wide character on Windows, hence the cast before it can go into a narrow
    // string.
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));

    // Cancelling the DOSBox dialog keeps the program chosen before.
    openCategory(0);
    // No answer is queued, so this dialog ends as cancelled.
    press(kEnter);
    ASSERT_EQ(window.fileDialogs.size(), 1u);
    EXPECT_EQ(window.fileDialogs[0].start, (dir / "DOSBox.exe").string());
    EXPECT_EQ(window.fileDialogs[0].prompt, kDosboxTitle);
    EXPECT_EQ(window.fileDialogs[0].filter, kDosboxFilter);
    EXPECT_EQ(window.fileDialogs[0].filterDesc, kDosboxFilterDesc);
    EXPECT_EQ(project->wispConf().dosboxPath(), (dir / "DOSBox.exe").string());
    EXPECT_TRUE(project->wispConf().errors().empty());
    // With no program chosen yet, the dialog starts in the working folder.
    project->wispConf().setDosboxPath("");
    press(kEnter);
    EXPECT_EQ(window.fileDialogs[1].start, "." + sep + kDosboxStartName);
    // Cancelling with no program chosen leaves the path empty, and the missing location is
    // reported instead of the old path coming back.
    EXPECT_EQ(project->wispConf().errors(), std::vector<std::string>{"DOSBox location not configured!"});

    // A new game folder: its SETUP.CFG is read at once.
    fs::path other = dir / "other";
    writeGameFolder(other, {});
    OMFConf fast;
    fast.setSpeed(3);
    // Replaces the SETUP.CFG of the new folder before the dialog is answered, because choosing the
    // folder reads the file at once. Speed 3 differs from the 80% a started game shows, so a
    // config left over from the old folder would be noticed.
    writeFileAtomic(other / "SETUP.CFG", fast.buildFile(true));
    window.folderAnswers.push_back(other.string());
    window.fileAnswers.push_back((dir / "DOSBox.exe").string());
    // The highlight is still on the DOSBox row, so this takes the queued file and clears the
    // location error. The next Enter, one row down, takes the queued folder.
    press(kEnter);
    goToRow(1);
    press(kEnter);
    EXPECT_EQ(window.folderStarts.back(), game.string());
    EXPECT_EQ(window.dialogs.back(), "Select OMF2097 Location");
    EXPECT_EQ(project->wispConf().omfPath(), other.string());
    // An ASSERT, because the next line follows the pointer and a null one would end the whole test
    // program.
    ASSERT_NE(project->setupFile().omfConfig(), nullptr);
    EXPECT_EQ(project->setupFile().omfConfig()->speed(), 3);
    EXPECT_TRUE(project->wispConf().errors().empty());

    // The custom configuration: cancelling is the way to clear it.
    press(kEscape);
    // Escape came back with the category just left, number 0, highlighted, so two presses reach
    // number 2.
    press(kDown, 2);
    press(kEnter);
    ASSERT_EQ(config().currentState(), CState::DOSBOXCONF);
    goToRow(2);
    const std::string custom = (dir / "mine.conf").string();
    writeFileAtomic(custom, std::string_view("[sdl]\n"));
    window.fileAnswers.push_back(custom);
    press(kEnter);
    EXPECT_EQ(window.fileDialogs.back().start, "." + sep + "*.conf");
    EXPECT_EQ(window.fileDialogs.back().prompt, "Select DOSBox configuration");
    EXPECT_EQ(window.fileDialogs.back().filter, "*.conf");
    EXPECT_EQ(window.fileDialogs.back().filterDesc, "DOSBox configuration file");
    EXPECT_EQ(project->wispConf().confPath(), custom);
    EXPECT_TRUE(has(frame(0), text(std::string(custom.rbegin(), custom.rend()), fonts().smallFontYellow, 604,
                                   118, TextAlignment::RIGHT)));
    // The queued answer is used up, so this Enter opens a dialog that is cancelled. For DOSBox and
    // the game folder that keeps the old path; here it empties the path, so the player can go back
    // to having no custom configuration.
    press(kEnter);
    EXPECT_EQ(window.fileDialogs.back().start, custom);
    EXPECT_EQ(project->wispConf().confPath(), "");

    // The DOSBox toggles.
    goToRow(0);
    press(kEnter);
    EXPECT_TRUE(project->wispConf().stagingCompat());
    press(kDown);
    press(kEnter);
    EXPECT_TRUE(project->wispConf().userConf());
    // The highlight has moved on to the second toggle, so the first one's "Yes" is expected in the
    // normal font and the second one's in the highlighted font.
    const auto& drawn = frame(0);
    expectLine(drawn, "Yes", 604, 40, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "Yes", 604, 66, fonts().bigFontHighlight1, TextAlignment::RIGHT);
}

TEST_F(ConfigMenuTest, DialogThatNeverAppearedChangesNothingAndIsReportedOnce) {
    // Hides the popups list that other tests here use, where a popup is one string; this recorder
    // keeps title and text apart.
    test::PopupRecorder popups;
    start();
    fs::path dosbox = dir / "DOSBox.exe";
    // The path must not be empty here: a cancelled dialog would clear it, so finding it unchanged
    // at the end shows that a dialog which could not open is not taken for a cancel.
    project->wispConf().setConfPath(dosbox.string());
    window.dialogsUnavailable = "zenity is not installed (apt install zenity), so no dialog can be shown";
    openCategory(0);
    press(kEnter);
    goToRow(1);
    press(kEnter);
    press(kEscape);
    press(kDown, 2);
    press(kEnter);
    goToRow(2);
    press(kEnter);
    // All three dialogs were asked for, yet one popup is expected below: the first failure must
    // not stop later attempts, and the same message must not come up three times.
    EXPECT_EQ(window.dialogs, (std::vector<std::string>{kDosboxTitle, "Select OMF2097 Location",
                                                        "Select DOSBox configuration"}));
    EXPECT_EQ(project->wispConf().dosboxPath(), dosbox.string());
    EXPECT_EQ(project->wispConf().omfPath(), game.string());
    EXPECT_EQ(project->wispConf().confPath(), dosbox.string());
    ASSERT_NE(project->setupFile().omfConfig(), nullptr);
    EXPECT_EQ(popups.popups,
              (std::vector<test::Popup>{{"No dialog can be shown", *window.dialogsUnavailable}}));
}

TEST_F(ConfigMenuTest, AnswerThatIsNotAnExistingPathIsRefusedKeepingTheOldOne) {
    test::PopupRecorder popups;
    start();
    const std::string dosbox = (dir / "DOSBox.exe").string();
    struct Case {
        const char* name;
        std::string answer;
    } cases[] = {
        // What zenity prints for a file name that is not valid UTF-8.
        {"(null)", "(null)"},
        // A name cut by a conversion to the locale's character set.
        {"caf?", (dir / "caf?").string()},
    };
    // The two bytes C3 A9 are the UTF-8 form of an accented e. This folder really exists, while
    // the "caf?" of the second case does not, so the menu has to refuse the damaged name and
    // accept the true one.
    const fs::path cafe = fromUtf8(utf8(dir / "caf") + "\xC3\xA9");
    fs::create_directories(cafe);
    openCategory(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives through both cases, so it is emptied to count the popups of one case
        // at a time.
        popups.popups.clear();
        window.fileAnswers.push_back(c.answer);
        window.folderAnswers.push_back(c.answer);
        goToRow(0);
        press(kEnter);
        goToRow(1);
        press(kEnter);
        EXPECT_EQ(project->wispConf().dosboxPath(), dosbox);
        EXPECT_EQ(project->wispConf().omfPath(), game.string());
        const test::Popup refused{"Path not found",
                                  "The chosen path cannot be found and is not used:\n" + c.answer};
        // One popup for the file and one for the folder, with equal text: unlike a dialog that
        // cannot open, a refused answer is reported each time.
        EXPECT_EQ(popups.popups, (std::vector<test::Popup>{refused, refused}));
    }
    // The same folder with its real name is taken.
    window.folderAnswers.push_back(utf8(cafe));
    press(kEnter);
    EXPECT_EQ(project->wispConf().omfPath(), utf8(cafe));
    // The new folder was created empty. The setup data of the old game folder must be dropped with
    // it, or later changes would go to the wrong game.
    EXPECT_EQ(project->setupFile().omfConfig(), nullptr);
}

TEST_F(ConfigMenuTest, LowerCaseGameFolderIsReadAndWritten) {
    start();
    fs::path other = dir / "from-cd";
    fs::create_directories(other);
    for (const char* name : {"file0001.exe", "setup.exe"}) {
        writeFileAtomic(other / name, std::string_view("MZ"));
    }
    // The length is given because the text starts with zero bytes: 8 zeros, 8 letters and digits
    // and 4 spaces make 20. Without it the string_view would end at the first zero and the file
    // would be empty.
    writeFileAtomic(other / "soundcrd.inf", std::string_view("\0\0\0\0\0\0\0\0MASISB16    ", 20));
    OMFConf fast;
    fast.setSpeed(3);
    writeFileAtomic(other / "setup.cfg", fast.buildFile(true));
    window.folderAnswers.push_back(other.string());
    openCategory(0);
    goToRow(1);
    press(kEnter);
    // No error means that the game's program was found as file0001.exe, although the file system
    // may tell upper from lower case.
    EXPECT_TRUE(project->wispConf().errors().empty());
    ASSERT_NE(project->setupFile().omfConfig(), nullptr);
    EXPECT_EQ(project->setupFile().omfConfig()->speed(), 3);
    project->setupFile().omfConfig()->setSpeed(5);
    // The write has to go back to the file that was read. Under the upper-case name it would leave
    // two setup files side by side where case matters, and the lower-case one would keep speed 3.
    project->setupFile().write(true);
    EXPECT_EQ(OMFConf::loadFile(other / "setup.cfg").speed(), 5);
#ifndef _WIN32
    // Windows finds the file by either name.
    EXPECT_FALSE(fs::exists(other / "SETUP.CFG"));
#endif
}

TEST_F(ConfigMenuTest, PathsThatAreNotUtf8AreRefusedAndTheOldOnesKept) {
    start();
    const std::string oldDosbox = project->wispConf().dosboxPath();
    const std::string oldGame = project->wispConf().omfPath();
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // A lone E9 is an accented e in Latin-1 but not valid UTF-8, where that byte opens a sequence
    // of three.
    const std::string latin1 = utf8(dir.path()) + sep + "caf\xe9";
#ifndef _WIN32
    // A real folder of that name; Windows keeps names as UTF-16, so there only a dialog's
    // answer can carry such text.
    writeGameFolder(latin1, {});
#endif
    openCategory(0);
    window.fileAnswers.push_back(latin1 + sep + "DOSBox.exe");
    press(kEnter);
    goToRow(1);
    window.folderAnswers.push_back(latin1);
    press(kEnter);

    EXPECT_EQ(project->wispConf().dosboxPath(), oldDosbox);
    EXPECT_EQ(project->wispConf().omfPath(), oldGame);
    ASSERT_EQ(popups.size(), 2u);
    for (const std::string& popup : popups) {
        // The title must be this one and not "Path not found" even on Windows, where no such
        // folder was made: the text's encoding is judged apart from whether the path exists.
        EXPECT_EQ(popup.rfind("Path not usable|", 0), 0u) << popup;
    }
    // A UTF-8 name is taken as it is.
    const fs::path utf8Folder = fromUtf8(utf8(dir.path()) + sep + "caf\xc3\xa9");
    writeGameFolder(utf8Folder, {});
    window.folderAnswers.push_back(utf8(utf8Folder));
    press(kEnter);
    EXPECT_EQ(project->wispConf().omfPath(), utf8(utf8Folder));
    // Still the two popups from before, so the valid name was taken without a message.
    EXPECT_EQ(popups.size(), 2u);
}

TEST_F(ConfigMenuTest, GameSpeedAndPowerWrap) {
    start();
    openCategory(1);
    ASSERT_EQ(config().currentState(), CState::OMFCONF);
    OMFConf& omf = *project->setupFile().omfConfig();
    // Speed 10 and power 7 are the highest steps of their ranges, so the next Enter on each has to
    // wrap to 0.
    omf.setSpeed(10);
    omf.setP1power(7);
    omf.setP2power(4);

    const auto& drawn = frame(0);
    expectLine(drawn, "100%", 604, 144, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "2.0x", 604, 170, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "0.8x", 604, 196, fonts().bigFontNormal, TextAlignment::RIGHT);
    expectLine(drawn, "Run Setup", 36, 40, fonts().bigFontHighlight1);

    goToRow(4);
    press(kEnter);
    EXPECT_EQ(omf.speed(), 0);
    expectLine(frame(0), "0%", 604, 144, fonts().bigFontHighlight1, TextAlignment::RIGHT);
    // Enter acts like adding 1 and taking the remainder by 11: 10 gives 11 and so 0, and 12 gives
    // 13 and so 2. A value above the range is shown as it is until then.
    omf.setSpeed(12); // a value read from the file above the range
    expectLine(frame(0), "120%", 604, 144, fonts().bigFontHighlight1, TextAlignment::RIGHT);
    press(kEnter);
    EXPECT_EQ(omf.speed(), 2);

    goToRow(5);
    press(kEnter);
    EXPECT_EQ(omf.p1power(), 0);
    expectLine(frame(0), "0.444x", 604, 170, fonts().bigFontHighlight1, TextAlignment::RIGHT);

    struct Toggle {
        int row;
        bool (OMFConf::*value)() const;
    } toggles[] = {{1, &OMFConf::hyperMode}, {2, &OMFConf::rehitMode}, {3, &OMFConf::hazards}};
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.row);
        bool before = (omf.*t.value)();
        goToRow(t.row);
        press(kEnter);
        // Compared with the value before the key, so the test does not depend on how the options
        // stand in a new SETUP.CFG.
        EXPECT_NE((omf.*t.value)(), before);
    }
}

TEST(PowerTextTest, ShortestDecimalCutToFiveCharacters) {
    // Each text is 4 / (9 - power), cut and not rounded: power 3 gives 4 / 6 = 0.6666..., shown as
    // 0.666, where rounding would give 0.667. Whole numbers keep one decimal, as in 4 / 4 = 1.0.
    const char* shown[] = {"0.444", "0.5", "0.571", "0.666", "0.8", "1.0", "1.333", "2.0"};
    for (int power = 0; power < 8; ++power) {
        SCOPED_TRACE(power);
        EXPECT_EQ(powerText(power), shown[power]);
    }
    EXPECT_EQ(speedText(8), "80%");
    // A speed above 10 is not clamped, so a value out of range in the file stays visible to the
    // player.
    EXPECT_EQ(speedText(12), "120%");
}

TEST_F(ConfigMenuTest, GameSettingsNeedSetupOrASetupFile) {
    // The category opens when there is something to do in it: setup can run, which takes both
    // DOSBox and SETUP.EXE, or there is a SETUP.CFG to change. Fields a case does not name keep
    // their defaults.
    struct Case {
        const char* what;
        GameSetup setup;
        bool enters;
    } cases[] = {
        {"everything there", {}, true},
        {"no SETUP.CFG: only Run Setup works", {.setupCfg = false}, true},
        {"no SETUP.CFG and no DOSBox", {.dosbox = false, .setupCfg = false}, false},
        {"no SETUP.EXE but a SETUP.CFG", {.setupExe = false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed between cases; otherwise a SETUP.CFG from an earlier case would
        // still be there for one that must do without it.
        fs::remove_all(game);
        session.commands.clear();
        start(c.setup);
        openCategory(1);
        EXPECT_EQ(config().currentState(), c.enters ? CState::OMFCONF : CState::MENU);
        EXPECT_EQ(menu().currentState(), c.enters ? MainMenu::State::WISP_CONFIG : MainMenu::State::MENU);
        if (!c.enters) {
            continue;
        }
        const bool haveCfg = c.setup.setupCfg;
        const bool canSetup = c.setup.dosbox && c.setup.setupExe;
        const auto& drawn = frame(0);
        // Red wins over the highlight: this row is the selected one, but it must look unusable
        // when setup cannot run.
        EXPECT_EQ(fontOf(drawn, "Run Setup"), canSetup ? fonts().bigFontHighlight1 : fonts().bigFontRed);
        EXPECT_EQ(fontOf(drawn, "Hyper Mode"), haveCfg ? fonts().bigFontNormal : fonts().bigFontRed);
        EXPECT_EQ(hasText(drawn, "%08"), haveCfg); // speed 80%, drawn reversed
        press(kEnter);
        // Enter on the red row must start nothing. The list of commands was emptied for this case,
        // so the count is 0 or 1.
        EXPECT_EQ(session.commands.size(), canSetup ? 1u : 0u);
        if (canSetup) {
            project->dosBoxFinished();
        }
        // Without a SETUP.CFG the options change nothing.
        press(kDown);
        // Pressed on "Hyper Mode". With no SETUP.CFG there is no config object behind the row, so
        // the key must neither follow the null pointer nor create an object.
        press(kEnter);
        if (!haveCfg) {
            EXPECT_EQ(project->setupFile().omfConfig(), nullptr);
        }
    }
}

TEST_F(ConfigMenuTest, CancelGoesBackToTheCategoryThatWasOpen) {
    start();
    press(kLeft);
    struct Case {
        int category;
        int row;
        CState open;
        const char* highlighted;
    } cases[] = {{0, 4, CState::WISPCONF, "Wisp Project Settings"},
                 {1, 6, CState::OMFCONF, "OMF2097 Settings"},
                 {2, 0, CState::DOSBOXCONF, "DOSBox Settings"},
                 {2, 3, CState::DOSBOXCONF, "DOSBox Settings"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The presses equal the current index: none in the first case and one after the case with
        // category 1. This holds because Escape leaves the category just closed highlighted.
        press(kUp, config().selectedIndex()); // back to the first category
        press(kDown, c.category);
        frame(0);
        press(kEnter);
        ASSERT_EQ(config().currentState(), c.open);
        // The row inside the category must not carry over to the category list: row 6 of the
        // game's settings has no counterpart among three categories, and row 0 of the DOSBox
        // settings must not lead to the first one.
        goToRow(c.row);
        press(kEscape);
        EXPECT_EQ(config().currentState(), CState::MENU);
        EXPECT_EQ(menu().currentState(), MainMenu::State::MENU);
        EXPECT_EQ(fontOf(frame(0), c.highlighted), fonts().bigFontHighlight1);
    }
}

TEST_F(ConfigMenuTest, LeavingTheSettingsReloadsTheReplays) {
    start();
    openCategory(0);
    // Shows that the list was read before the new file exists, so the replay found after Escape
    // can come from nothing but a reload.
    EXPECT_TRUE(menu().replayMenu().replays().empty());
    addReplay("NEW.REC");
    press(kEscape);
    ASSERT_EQ(menu().replayMenu().replays().size(), 1u);
}

// Wisp's own omf.conf, rewritten before every start, cannot be the player's configuration:
// it is refused with the reason, by any path that leads to it, and the previous choice stays.
TEST_F(ConfigMenuTest, WispsOwnGeneratedConfigurationIsRefused) {
    start();
    const std::string mine = (dir / "mine.conf").string();
    writeFileAtomic(mine, std::string_view("[sdl]\n"));
    project->wispConf().setConfPath(mine);
    // The generated file must exist before it is chosen, so that the refusal concerns what the
    // file is and not a missing path.
    project->games().startVs(); // writes omf.conf into the working folder
    project->dosBoxFinished();
    openCategory(2);
    goToRow(2);
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    // Three spellings of one file: absolute, relative to the working folder, and through a
    // subfolder and back. Comparing the texts would catch one at most.
    for (const std::string& chosen :
         {(dir / "omf.conf").string(), "." + sep + "omf.conf", (dir / "sub" / ".." / "omf.conf").string()}) {
        SCOPED_TRACE(chosen);
        // The third spelling needs this folder: outside Windows "sub/.." leads nowhere unless
        // "sub" exists.
        fs::create_directories(dir / "sub");
        popups.clear();
        window.fileAnswers = {chosen};
        press(kEnter);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].rfind("Configuration not used|This omf.conf is the file Wisp writes", 0), 0u)
            << popups[0];
        EXPECT_EQ(project->wispConf().confPath(), mine);
    }
    // Another file of that name elsewhere is the player's.
    fs::create_directories(dir / "own");
    // Has the same file name in another folder, so a check by name alone would wrongly refuse it.
    writeFileAtomic(dir / "own" / "omf.conf", std::string_view("[sdl]\n"));
    window.fileAnswers = {(dir / "own" / "omf.conf").string()};
    popups.clear();
    press(kEnter);
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(project->wispConf().confPath(), (dir / "own" / "omf.conf").string());
}

// A folder without FILE0001.EXE is kept (the bottom line says the game is not set up) with the
// reason under that line; the folder inside it that holds the game is where the dialog opens
// next.
TEST_F(ConfigMenuTest, AFolderWithoutTheGameIsExplainedAndTheGameFolderInsideItOffered) {
    start();
    openCategory(0);
    goToRow(1);
    // The parent of the game folder: it holds no game itself, but its folder "game" does.
    window.folderAnswers = {dir.path().string()};
    press(kEnter);
    EXPECT_EQ(project->wispConf().omfPath(), dir.path().string());
    EXPECT_EQ(project->wispConf().errors(), std::vector<std::string>{"OMF location not configured!"});
    const std::vector<std::string> advice = {"No FILE0001.EXE in that folder, but in its folder \"game\":",
                                             "choose OMF location again, it opens there."};
    EXPECT_EQ(project->wispConf().folderAdvice(), advice);

    // Drawn at the bottom: the line, and the advice under it in the small font.
    clock.advance(5001);
    project->runPass();
    std::vector<std::pair<std::string, int>> bottom;
    for (const Draw& d : window.frames.back()) {
        // The lines at the bottom are picked out by their left edge, x = 20.
        if (d.kind == Draw::Kind::TEXT && d.x == 20) {
            bottom.emplace_back(d.text, d.y);
        }
    }
    ASSERT_EQ(bottom.size(), 3u);
    // The texts come in the order they are drawn, from the lowest line up, so the second line of
    // advice is first in the list. The heights checked below confirm that the player still reads
    // error, first line, second line from top to bottom.
    EXPECT_EQ(bottom[0].first, advice[1]);
    EXPECT_EQ(bottom[1].first, advice[0]);
    EXPECT_EQ(bottom[2].first, "OMF location not configured!");
    EXPECT_GT(bottom[0].second, bottom[1].second);
    EXPECT_GT(bottom[1].second, bottom[2].second);
    EXPECT_LT(bottom[0].second, 400 - 12);

    window.folderAnswers = {game.string()};
    press(kEnter);
    // The stored path is still the parent, yet the dialog must open in the game folder found
    // inside it, as the advice promised.
    EXPECT_EQ(window.folderStarts.back(), game.string());
    EXPECT_TRUE(project->wispConf().errors().empty());
    EXPECT_TRUE(project->wispConf().folderAdvice().empty());
}

} // namespace
} // namespace wisp::menutest
