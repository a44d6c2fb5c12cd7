#include <gtest/gtest.h>

#include "Emulators.h"
#include "WindowShot.h"
#include "fakes/TestSupport.h"

#include "app/WispProject.h"
#include "gamedata/OMFConf.h"
#include "platform/Bytes.h"
#include "platform/Log.h"
#include "session/LiveDosBoxSession.h"
#include "ui/linux/X11Container.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

// Starts the game for real: the program's own start operations run DOSBox (a stand-in
// emulator, or Debian's DOSBox) as a child process, and its process watch sees it end.

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string slurpFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Captures standard output (where the log goes) into a file for the test's duration.
class CapturedStdout {
public:
    explicit CapturedStdout(const fs::path& file) {
        std::fflush(stdout);
        saved_ = dup(1);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        ::close(fd);
    }
    ~CapturedStdout() {
        std::fflush(stdout);
        dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        if (!fs::exists(fs::path(WISP_BINARY_DIR) / "standins" / "game" / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() / ("wisp-launch-e2e-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
        game = dir / "OMF 2097";
        fs::copy(fs::path(WISP_BINARY_DIR) / "standins" / "game", game);
        previous = fs::current_path();
        fs::current_path(dir / "work");
        setPopupPresenter(
            [this](const std::string& t, const std::string& m) { popups.push_back(t + "|" + m); });
    }
    void TearDown() override {
        setPopupPresenter(nullptr);
        if (!previous.empty()) {
            fs::current_path(previous);
        }
        unsetenv("FAKE_DOSBOX_RECORD");
        unsetenv("FAKE_DOSBOX_EXIT_FILE");
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    void configure(const std::string& dosbox) {
        WispConf conf(dir / "work" / "wispcfg.json");
        conf.setDosboxPath(dosbox);
        conf.setOmfPath(game.string());
        conf.save();
    }

    // Runs loop passes until `done` or the timeout; false on timeout.
    bool runUntil(WispProject& project, const std::function<bool()>& done, std::chrono::seconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            if (!project.runPass()) {
                project.window().waitForEvents(project.idleWaitMillis());
            }
        }
        return true;
    }

    fs::path dir, game, previous;
    std::vector<std::string> popups;
};

TEST_F(LaunchTest, StandInEmulatorReceivesTheCommandAndItsEndIsSeen) {
    fs::path record = dir / "record.txt";
    fs::path exitFile = dir / "exit-now";
    setenv("FAKE_DOSBOX_RECORD", record.c_str(), 1);
    setenv("FAKE_DOSBOX_EXIT_FILE", exitFile.c_str(), 1);
    configure((fs::path(WISP_BINARY_DIR) / "standins" / "fake_dosbox").string());

    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    WispProject project(dir / "work" / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    project.onStart(window, session);
    project.startLoopClock();
    ASSERT_NE(project.setupFile().omfConfig(), nullptr);
    project.setupFile().omfConfig()->setSpeed(5);

    project.games().startVs();
    EXPECT_TRUE(project.games().running());
    EXPECT_TRUE(session.running());
    // The game's options were written before the start.
    EXPECT_EQ(OMFConf::loadFile(game / "SETUP.CFG").speed(), 5);

    auto recorded = [&] { return fs::exists(record); };
    ASSERT_TRUE(runUntil(project, recorded, 20s));
    std::string text = slurpFile(record);
    std::string conf = fs::canonical(dir / "work" / "omf.conf").string();
    EXPECT_NE(text.find("stdin /dev/null"), std::string::npos) << text;
    for (const std::string& arg : std::vector<std::string>{
             // No backslash in the path: the program name is the whole path.
             "arg " + (fs::path(WISP_BINARY_DIR) / "standins" / "fake_dosbox").string() + "\n",
             "arg -noconsole\narg -noautoexec\narg -conf\narg " + conf + "\n",
             "arg -c\narg mount c \"" + game.string() +
                 "\"\narg -c\narg c:\narg -c\narg file0001 two_player\narg -c\narg exit\n",
             "conf " + conf + " ", "mapper "}) {
        EXPECT_NE(text.find(arg), std::string::npos) << "missing: " << arg << "\nin:\n" << text;
    }

    // The game's options change while it runs; the end of DOSBox reads them again.
    OMFConf changed = OMFConf::loadFile(game / "SETUP.CFG");
    changed.setSpeed(9);
    changed.writeFile(game / "SETUP.CFG", false);

    fs::path log = dir / "log.txt";
    {
        CapturedStdout capture(log);
        std::ofstream(exitFile) << "0";
        EXPECT_TRUE(runUntil(
            project, [&] { return !project.games().running(); }, 20s));
    }
    EXPECT_FALSE(session.running());
    EXPECT_NE(slurpFile(log).find("DOSBox has terminated"), std::string::npos) << slurpFile(log);
    EXPECT_EQ(project.setupFile().omfConfig()->speed(), 9);
    EXPECT_TRUE(popups.empty());
    window.destroy();
}

// A "DOSBox" that is a launcher script: the process started is not the emulator, so the game
// is never found. After ten seconds of looking the window says so, and why; pads still have
// their keys.
TEST_F(LaunchTest, AGameNeverFoundIsExplainedInTheWindow) {
    fs::path launcher = dir / "dosbox-launcher";
    test::writeText(launcher, "#!/bin/sh\nexec sleep 60\n");
    fs::permissions(launcher, fs::perms::owner_all);
    configure(launcher.string());

    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    WispProject project(dir / "work" / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    project.onStart(window, session);
    project.startLoopClock();
    project.wispConf().setJoyEnabled(true);
    project.wispConf().p1Config().setPunch(InputBinding{ControlType::BUTTON, 0, 0, "Joy 0 Button 1", 1, 0});
    // Enter on "Two Player Versus", as a player starts it.
    project.handleInput(InputBinding{ControlType::KEY, -1, 13, "Return", -1, 0}, false);
    ASSERT_TRUE(session.running());
    // The pad's key was given out at the start, memory or not.
    ASSERT_NE(session.keyInjector(), nullptr);
    EXPECT_EQ(session.keyInjector()->inputToKeyMapping().size(), 1u);
    ASSERT_TRUE(runUntil(
        project,
        [&] { return project.gameState().status().link == LinkState::LOOKING && project.frameCount() > 10; },
        std::chrono::seconds(5)));
    ASSERT_TRUE(runUntil(
        project, [&] { return project.gameState().status().link == LinkState::NOT_FOUND; },
        std::chrono::seconds(20)));
    EXPECT_EQ(project.gameState().status().notFoundWhy,
              "The program started is not DOSBox itself (a launcher script, Flatpak or Snap)");
    runUntil(
        project, [] { return false; }, std::chrono::seconds(1));
    e2e::saveWindowShot(window, "game-not-found");

    ::kill(session.pid(), SIGKILL);
    ASSERT_TRUE(runUntil(
        project, [&] { return !project.games().running(); }, std::chrono::seconds(10)));
    window.destroy();
}

// A DOSBox that cannot open its window prints why and ends at once with status 1: the window
// and the log say so, with its words, which it wrote into a file beside the log.
TEST_F(LaunchTest, DosBoxThatEndsAtOnceIsExplainedWithItsLastWords) {
    fs::path dosbox = dir / "dosbox-without-video";
    test::writeText(dosbox, "#!/bin/sh\n"
                            "echo 'DOSBox version 0.74-3'\n"
                            "echo 'Exit to error: Can'\"'\"'t init SDL No available video device' >&2\n"
                            "exit 1\n");
    fs::permissions(dosbox, fs::perms::owner_all);
    configure(dosbox.string());

    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    WispProject project(dir / "work" / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    project.onStart(window, session);
    project.startLoopClock();
    fs::path log = dir / "log.txt";
    {
        CapturedStdout capture(log);
        project.games().startVs();
        ASSERT_TRUE(runUntil(
            project, [&] { return !project.games().running(); }, 20s));
    }
    const std::string text = slurpFile(log);
    EXPECT_NE(text.find("DOSBox ended after 0."), std::string::npos) << text;
    EXPECT_NE(
        text.find(" seconds with status 1; its last words: | DOSBox version 0.74-3 | Exit to error: Can't "
                  "init SDL No available video device\n"),
        std::string::npos)
        << text;
    EXPECT_LT(text.find("DOSBox ended after"), text.find("DOSBox has terminated")) << text;
    // Nothing of DOSBox's reached our own output; it is in the file beside the log.
    EXPECT_EQ(text.find("DOSBox version 0.74-3\n"), std::string::npos) << text;
    EXPECT_NE(slurpFile(dir / "work" / "dosbox-output.txt").find("No available video device"),
              std::string::npos);
    const auto& lines = project.games().problems();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DOSBox said: Exit to error: Can't init SDL No available video device");
    EXPECT_EQ(lines[1].rfind("DOSBox ended after 0.", 0), 0u) << lines[1];
    runUntil(
        project, [] { return false; }, 1s);
    e2e::saveWindowShot(window, "dosbox-ended-at-once");
    EXPECT_TRUE(popups.empty());
    window.destroy();
}

TEST_F(LaunchTest, StartThatCannotRunReportsTheSystemError) {
    configure((dir / "no-such-dosbox").string());
    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    WispProject project(dir / "work" / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    project.onStart(window, session);
    try {
        project.games().startNormal();
        FAIL() << "the start should fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Could not start program " + (dir / "no-such-dosbox").string() + " - Error 2");
    }
    EXPECT_FALSE(project.games().running());
    window.destroy();
}

class RealEmulatorLaunchTest : public LaunchTest, public ::testing::WithParamInterface<e2e::Emulator> {};

// Each real emulator, given the generated configuration and mapper files, runs our stand-in
// game in the normal and the versus mode; the game records its arguments on drive C:, plays
// until told to quit, and the emulator then runs "exit". Neither emulator finds fault with a
// setting the program wrote (Staging names what it rejects or finds deprecated in its log).
//
// The game plays a few seconds, as the real one always does: DOSBox Staging refuses an "exit"
// that comes within 1.5 s of its start (it keeps its prompt open so that the player can read
// why a game ended at once), which a stand-in that ends at once would run into.
TEST_P(RealEmulatorLaunchTest, RunsTheGameInEachModeAndEnds) {
    const e2e::Emulator& emulator = GetParam();
    WISP_REQUIRE_EMULATOR(emulator);
    e2e::giveStagingItsOwnConfigFolder(dir / "config");
    {
        WispConf conf(dir / "work" / "wispcfg.json");
        e2e::useEmulator(conf, emulator);
        conf.setOmfPath(game.string());
        conf.save();
    }
    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    WispProject project(dir / "work" / "wispcfg.json");
    project.setProgramDirectory(WISP_BINARY_DIR);
    project.onStart(window, session);
    project.startLoopClock();
    EXPECT_TRUE(project.wispConf().errors().empty());

    struct Mode {
        const char* name;
        void (GameSession::*start)();
        const char* argument;
    };
    for (const Mode& mode : {Mode{"normal", &GameSession::startNormal, "advanced"},
                             Mode{"versus", &GameSession::startVs, "two_player"}}) {
        SCOPED_TRACE(mode.name);
        fs::remove(game / "RANARGS.TXT");
        fs::remove(game / "QUIT.FLG");
        test::writeText(game / "STAYOPEN.FLG", "");
        fs::path log = dir / (std::string("log-") + mode.name + ".txt");
        bool ended = false;
        {
            CapturedStdout capture(log);
            const auto started = std::chrono::steady_clock::now();
            (project.games().*mode.start)();
            // The game has read its arguments and played past the emulator's first seconds.
            const bool played = runUntil(
                project,
                [&] {
                    return fs::exists(game / "RANARGS.TXT") &&
                           std::chrono::steady_clock::now() - started > std::chrono::milliseconds(2500);
                },
                60s);
            test::writeText(game / "QUIT.FLG", "");
            ended = played && runUntil(
                                  project, [&] { return !project.games().running(); }, 30s);
            if (!ended && session.pid() > 0) {
                ::kill(session.pid(), SIGKILL);
                runUntil(
                    project, [&] { return !project.games().running(); }, 10s);
            }
        }
        std::string logText = slurpFile(log);
        // What the emulator itself printed, kept beside the log.
        std::string emulatorText = slurpFile(dir / "work" / dosboxOutputFileName);
        EXPECT_TRUE(ended) << "DOSBox did not end\n" << logText << emulatorText;
        if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
            test::writeText(fs::path(folder) / (emulator.name + "-output-" + mode.name + ".txt"),
                            emulatorText);
        }
        EXPECT_NE(logText.find("DOSBox has terminated"), std::string::npos) << logText;
        // The game ran with the mode's arguments (DOS upper-cases nothing here).
        std::string ranArgs = slurpFile(game / "RANARGS.TXT");
        EXPECT_NE(ranArgs.find(mode.argument), std::string::npos) << ranArgs;
        // The files are in the emulator's own terms.
        std::string conf = slurpFile(dir / "work" / "omf.conf");
        EXPECT_EQ(conf.find("cpu_cycles=14500\n") != std::string::npos, emulator.staging) << conf;
        EXPECT_EQ(conf.find("cycles=fixed 14500\n") != std::string::npos, !emulator.staging) << conf;
        if (emulator.staging) {
            // Staging's own log: it read the file and found no fault with it.
            EXPECT_NE(emulatorText.find("CONFIG: Loaded custom config file"), std::string::npos)
                << emulatorText;
            std::istringstream lines(emulatorText);
            for (std::string line; std::getline(lines, line);) {
                EXPECT_EQ(line.find("Invalid"), std::string::npos) << line;
                EXPECT_EQ(line.find("Deprecated"), std::string::npos) << line;
            }
        }
    }
    EXPECT_NE(slurpFile(dir / "log-normal.txt").find("OMF configuration loaded"), std::string::npos);
    EXPECT_TRUE(popups.empty());
    window.destroy();
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealEmulatorLaunchTest, ::testing::ValuesIn(e2e::emulators()),
                         e2e::emulatorName);

} // namespace
} // namespace wisp
