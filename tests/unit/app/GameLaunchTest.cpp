#include "app/WispProject.h"
#include "dosbox/WindowsCommandLine.h"
#include "fakes/ManualClock.h"
#include "fakes/RecordingSession.h"
#include "fakes/RecordingWindow.h"
#include "fakes/TestSupport.h"
#include "platform/Bytes.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::ManualClock;
using test::RecordingSession;
using test::RecordingWindow;

// The fake installation is built anew for each test, while a project is made inside the test body,
// so it is destroyed before the clock, window and session it was given.
class GameLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "OMF Game");
        game = dir / "OMF Game";
        for (const char* name : {"FILE0001.EXE", "SETUP.EXE", "SOUNDCRD.INF"}) {
            test::writeText(game / name, "x");
        }
        std::vector<uint8_t> setup = OMFConf().buildFile(true);
        writeFileAtomic(game / "SETUP.CFG", setup);
        // The content doesn't matter, because launches are recorded by the session; the file only
        // has to exist and be executable.
        test::writeText(dir / "dosbox", "");
        fs::permissions(dir / "dosbox", fs::perms::owner_all);
        // DOSBox's files go to the working folder.
        workingDir.emplace(dir / "work");
        setPopupPresenter(
            [this](const std::string& t, const std::string& m) { popups.push_back(t + "|" + m); });
    }
    // The presenter is global and its lambda holds this fixture's address, so it must be cleared
    // before the fixture is destroyed.
    void TearDown() override { setPopupPresenter(nullptr); }

    // A project whose settings point at the fake game and DOSBox, started on the window.
    std::unique_ptr<WispProject> makeProject(const std::function<void(WispConf&)>& configure = {}) {
        {
            // The inner block finishes saving the settings before the project opens the same file.
            WispConf conf(dir / "work" / "wispcfg.json");
            conf.setDosboxPath((dir / "dosbox").string());
            conf.setOmfPath(game.string());
            // Runs after the defaults so a test can override them, as the refused-start cases do
            // with the game folder. An empty std::function would throw if called.
            if (configure) {
                configure(conf);
            }
            conf.save();
        }
        auto project = std::make_unique<WispProject>(dir / "work" / "wispcfg.json", &clock);
        project->setProgramDirectory(WISP_BINARY_DIR);
        // No DOSBox installed here unless a test puts one on the search path.
        project->setDosBoxSearchPath("");
        // Comes last, so that the start already sees the program directory and the search path.
        project->onStart(window, session);
        return project;
    }

    // Splits the newest recorded command line back into arguments. At least one command must have
    // been recorded, since back() on an empty vector is undefined.
    std::vector<std::string> lastArguments() const {
        return parseWindowsCommandLine(session.commands.back().second);
    }

    test::TempDir dir;
    // Optional because its folder exists only once SetUp has created it. Declared after dir, it is
    // destroyed first, so it ends before the folder it points into.
    std::optional<test::ScopedWorkingDirectory> workingDir;
    fs::path game;
    ManualClock clock;
    RecordingWindow window;
    RecordingSession session;
    // Popups as "title|message", in the order they were shown.
    std::vector<std::string> popups;
};

TEST_F(GameLaunchTest, StartsEachModeWithItsGameArguments) {
    struct Case {
        const char* name;
        bool saveReplays;
        std::function<void(WispProject&)> start;
        std::string gameCommand;
    } cases[] = {
        {"normal", true, [](WispProject& p) { p.games().startNormal(); }, "file0001 advanced rec save_rec"},
        {"normal without replays", false, [](WispProject& p) { p.games().startNormal(); },
         "file0001 advanced"},
        {"versus", true, [](WispProject& p) { p.games().startVs(); }, "file0001 two_player rec save_rec"},
        {"training never records", true, [](WispProject& p) { p.games().startTraining(); },
         "file0001 two_player"},
        {"replay", true, [](WispProject& p) { p.games().startReplay("REPLAY01.REC"); },
         "file0001 play REPLAY01.REC"},
        {"setup", true, [](WispProject& p) { p.games().startSetup(); }, "setup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session is shared by the cases, so the previous case's command must go before
        // exactly one is expected.
        session.commands.clear();
        auto project = makeProject([&](WispConf& conf) { conf.setSaveReplays(c.saveReplays); });
        c.start(*project);
        EXPECT_TRUE(project->games().running());
        ASSERT_EQ(session.commands.size(), 1u);
        EXPECT_EQ(session.commands[0].first, (dir / "dosbox").string());
        auto args = lastArguments();
        // The size is unsigned: with fewer than three arguments, size() - 3 below would wrap round
        // to a huge index.
        ASSERT_GE(args.size(), 4u);
#ifdef _WIN32
        EXPECT_EQ(args.front(), "dosbox"); // the part after the last backslash
#else
        EXPECT_EQ(args.front(), (dir / "dosbox").string()); // no backslash: the whole path
#endif
        // The game command is a single argument despite its spaces. It is third from the end, with
        // one argument between it and the closing "exit".
        EXPECT_EQ(args[args.size() - 3], c.gameCommand);
        EXPECT_EQ(args.back(), "exit");
        // The generated files are in place, the configuration named by its absolute path.
        EXPECT_TRUE(fs::exists(dir / "work" / "omf.conf"));
        EXPECT_TRUE(fs::exists(dir / "work" / "omfMap.map"));
        auto conf = std::find(args.begin(), args.end(), fs::canonical(dir / "work" / "omf.conf").string());
        EXPECT_NE(conf, args.end());
        // The training case is recognised by its name, so a renamed table entry must be renamed
        // here too. std::string makes this compare text instead of pointers.
        EXPECT_EQ(project->games().trainingMode(), std::string(c.name) == "training never records");
    }
}

TEST_F(GameLaunchTest, ReplayBeforeSetupFileWasReadStartsNothing) {
    // Removed before the project starts, so no setup is loaded. The replay start then reports
    // false instead of throwing, unlike the refused starts below.
    fs::remove(game / "SETUP.CFG");
    auto project = makeProject();
    EXPECT_FALSE(project->games().startReplay("REPLAY01.REC"));
    EXPECT_TRUE(session.commands.empty());
    EXPECT_FALSE(project->games().running());
}

// A quotation mark would end a quoted argument early: the replay name here would turn one -c
// command into two, the second being "del *.*". Such a start must throw before the configuration
// file, the training flag or a command appears.
TEST_F(GameLaunchTest, RefusedStartLeavesNothingHalfStarted) {
    struct Case {
        const char* name;
        std::function<void(WispConf&)> configure;
        std::function<void(WispProject&)> start;
    } cases[] = {
        {"quotation mark in the game folder", [](WispConf& c) { c.setOmfPath("/games/\"OMF\""); },
         [](WispProject& p) { p.games().startTraining(); }},
        {"replay name outside DOS names", [](WispConf&) {},
         [](WispProject& p) { p.games().startReplay("a\" -c \"del *.*"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A configuration left by anything earlier would spoil the check that this start wrote
        // none.
        fs::remove(dir / "work" / "omf.conf");
        auto project = makeProject(c.configure);
        EXPECT_ANY_THROW(c.start(*project));
        EXPECT_FALSE(project->games().running());
        EXPECT_FALSE(project->games().trainingMode());
        EXPECT_TRUE(session.commands.empty());
        EXPECT_FALSE(fs::exists(dir / "work" / "omf.conf"));
    }
}

TEST_F(GameLaunchTest, StartRewritesSetupFileAndEndReadsItAgain) {
    auto project = makeProject();
    ASSERT_NE(project->setupFile().omfConfig(), nullptr);
    // The speed travels both ways: 3 is set in memory and written to SETUP.CFG by the start, then
    // 7 is put in the file and read into memory when DOSBox ends.
    project->setupFile().omfConfig()->setSpeed(3);
    project->games().startVs();
    EXPECT_EQ(OMFConf::loadFile(game / "SETUP.CFG").speed(), 3);

    // Meanwhile the game changed its options; the end of DOSBox reads them.
    OMFConf changed = OMFConf::loadFile(game / "SETUP.CFG");
    changed.setSpeed(7);
    changed.writeFile(game / "SETUP.CFG", false);
    project->dosBoxFinished();
    EXPECT_FALSE(project->games().running());
    EXPECT_EQ(project->setupFile().omfConfig()->speed(), 7);
}

TEST_F(GameLaunchTest, PilotPromptsStoreAnswersAndKeepCancelledColours) {
    auto project = makeProject();
    // Answers are used in order. The empty one counts as confirmed, so player 2's name becomes an
    // empty string, not an absent value.
    window.textAnswers = {"Crystal", ""};
    project->prompts().askP1PilotName();
    project->prompts().askP2PilotName();
    EXPECT_EQ(project->wispConf().p1Name(), std::optional<std::string>("Crystal"));
    EXPECT_EQ(project->wispConf().p2Name(), std::optional<std::string>(""));

    project->wispConf().p1Colors() = {"111111", "222222", "333333"};
    // 255, 128, 0 is stored as FF8000. The third answer would give 000F10 if a third box wrongly
    // opened after the cancel.
    window.colorAnswers = {std::array<uint8_t, 3>{255, 128, 0}, std::nullopt,
                           std::array<uint8_t, 3>{0, 15, 16}};
    project->prompts().askP1PilotColor();
    // Cancel on the second box ends the boxes: the second and third colours stay.
    EXPECT_EQ(project->wispConf().p1Colors(), (std::vector<std::string>{"FF8000", "222222", "333333"}));
    EXPECT_EQ(window.dialogs.back(), "Secondary Color");
}

TEST_F(GameLaunchTest, PilotPromptsThatCannotAppearKeepNamesAndColoursAndSaySoOnce) {
    auto project = makeProject([](WispConf& c) {
        c.setP1Name("Crystal");
        c.setP2Name("Shirro");
    });
    project->wispConf().p1Colors() = {"111111", "222222", "333333"};
    window.dialogsUnavailable = "zenity is not installed (apt install zenity), so no dialog can be shown";
    project->prompts().askP1PilotName();
    project->prompts().askP2PilotName();
    project->prompts().askP1PilotColor();
    project->prompts().askP2PilotColor();
    EXPECT_EQ(project->wispConf().p1Name(), std::optional<std::string>("Crystal"));
    EXPECT_EQ(project->wispConf().p2Name(), std::optional<std::string>("Shirro"));
    EXPECT_EQ(project->wispConf().p1Colors(), (std::vector<std::string>{"111111", "222222", "333333"}));
    // Comparing the whole list proves that four failed prompts, over both players, gave a single
    // popup.
    EXPECT_EQ(popups, std::vector<std::string>{"No dialog can be shown|" + *window.dialogsUnavailable});
}

TEST_F(GameLaunchTest, FirstStartTakesTheDosBoxOnTheSearchPathAndSaysSo) {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "empty");
#ifdef _WIN32
    // Windows runs programs by their name's ending and separates the search path's folders
    // with semicolons.
    const fs::path installed = dir / "bin" / "dosbox.exe";
    const std::string separator = ";";
#else
    const fs::path installed = dir / "bin" / "dosbox";
    const std::string separator = ":";
#endif
    test::writeText(installed, "#!/bin/sh\n");
    // Outside Windows, a file counts as a program only with its execute permission set.
    fs::permissions(installed, fs::perms::owner_all);
    struct Case {
        const char* name;
        std::string dosboxPath;
        std::string searchPath;
        std::string expected;
        // True only where the path came from the search, not from the settings.
        bool notice;
    } cases[] = {
        {"none set, one installed", "", (dir / "empty").string() + separator + (dir / "bin").string(),
         installed.string(), true},
        {"none set, none installed", "", (dir / "empty").string(), "", false},
        {"one set already", (dir / "dosbox").string(), (dir / "bin").string(), (dir / "dosbox").string(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written by hand because makeProject empties the search path and starts the project
            // before returning it.
            WispConf conf(dir / "work" / "wispcfg.json");
            conf.setDosboxPath(c.dosboxPath);
            conf.setOmfPath(game.string());
            conf.save();
        }
        // A fresh window and session per case, hiding the fixture's own, keep one case's texts out
        // of the next. Declared before the project, they also outlive it.
        RecordingWindow screen;
        RecordingSession session;
        WispProject project(dir / "work" / "wispcfg.json", &clock);
        project.setProgramDirectory(WISP_BINARY_DIR);
        project.setDosBoxSearchPath(c.searchPath);
        project.onStart(screen, session);
        EXPECT_EQ(project.wispConf().dosboxPath(), c.expected);
        const std::string notice = "Using DOSBox found at " + installed.string();
        project.renderFrame();
        auto texts = screen.lastFrameTexts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), notice), c.notice ? 1 : 0);
        // The warning must appear exactly when no path resulted, which is the second case; a found
        // or preset DOSBox suppresses it.
        const bool unset = std::count(texts.begin(), texts.end(), "DOSBox location not configured!") == 1;
        EXPECT_EQ(unset, c.expected.empty());
    }
}

} // namespace
} // namespace wisp
