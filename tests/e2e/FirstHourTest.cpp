#include <gtest/gtest.h>

#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

// A new player's first hour, played on the real program with real keys: from an empty folder,
// choose DOSBox and a game folder copied from a CD (lower-case names) in the Settings tab,
// watch a replay, change a game option and quit.

namespace wisp::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FirstHourTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        standins = fs::path(WISP_BINARY_DIR) / "standins";
        replay = fs::path(WISP_FIXTURES_DIR) / "crystal-shirro.rec";
        if (!fs::exists(standins / "game" / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        if (!fs::exists(replay)) {
            WISP_SKIP_UNLESS_CI("the shared replay fixture is missing");
        }
        dir = fs::temp_directory_path() / "wisp-e2e-first-hour";
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "bin");
        // zenity answers the dialogs in turn from the files answer1, answer2, ...; a dialog
        // without an answer file is cancelled.
        std::ofstream(dir / "bin" / "zenity") << "#!/bin/sh\n"
                                                 "d='"
                                              << dir.string()
                                              << "'\n"
                                                 "echo \"$@\" >> \"$d/dialogs.txt\"\n"
                                                 "n=$(( $(cat \"$d/count\" 2>/dev/null || echo 0) + 1 ))\n"
                                                 "echo $n > \"$d/count\"\n"
                                                 "[ -f \"$d/answer$n\" ] || exit 1\n"
                                                 "cat \"$d/answer$n\"\n";
        fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
        // An installed DOSBox, found on the PATH at the first start.
        fs::create_symlink(standins / "fake_dosbox", dir / "bin" / "dosbox");

        // The game as copied from a CD: lower-case names, and options only its owner may change.
        game = dir / "omf cd";
        fs::create_directories(game);
        for (const char* name : {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG"}) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            fs::copy_file(standins / "game" / name, game / lower);
        }
        test::writeText(game / "soundcrd.inf", std::string(8, '\0') + "MASISB16    ");
        fs::copy_file(replay, game / "CRYSTAL.REC");
        ASSERT_EQ(::chmod((game / "setup.cfg").c_str(), 0640), 0);
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    void press(XDisplay& x, KeySym key) { x.tap(key, 200ms); }
    void press(XDisplay& x, std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) {
            press(x, key);
        }
    }

    // Saves the window as a picture when WISP_E2E_SHOTS names a folder, for a person to look at.
    void shot(XDisplay& x, const XDisplay::Found& window, const std::string& name) {
        if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
            writePpm(fs::path(folder) / (name + ".ppm"),
                     x.capture(window.window, window.width, window.height), window.width, window.height);
        }
    }

    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return waitUntil(done, timeout);
    }

    fs::path dir, game, standins, replay;
};

TEST_F(FirstHourTest, FromAnEmptyFolderToAReplayAndAChangedGameOption) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.get(), &event, &error, &major, &minor));

    const std::string chosenDosbox = (standins / "fake_dosbox").string();
    test::writeText(dir / "answer1", chosenDosbox + "\n");
    test::writeText(dir / "answer2", game.string() + "\n");
    const int speedBefore = OMFConf::loadFile(game / "setup.cfg").speed();

    std::string path =
        (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ProgramRun run(WISP_EXE, dir / "work",
                   {"PATH=" + path, "FAKE_DOSBOX_RECORD=" + (dir / "record.txt").string(),
                    "FAKE_DOSBOX_EXIT_FILE=" + (dir / "exit-now").string(), "LC_ALL=C"});
    ASSERT_TRUE(run.started());
    auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
    ASSERT_TRUE(window.has_value()) << run.output();
    XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
    XFlush(x.get());
    std::this_thread::sleep_for(500ms);
    shot(x, *window, "1-first-start");
    // The DOSBox on the PATH was taken at once; only the game folder is missing.
    EXPECT_NE(run.output().find("DOSBox found at " + (dir / "bin" / "dosbox").string()), std::string::npos)
        << run.output();
    EXPECT_NE(run.output().find("Settings problems: OMF location not configured!\n"), std::string::npos)
        << run.output();

    // Settings tab, the program's settings: choose DOSBox, then the game folder.
    press(x, {XK_Left, XK_Return, XK_Return, XK_Down, XK_Return});
    shot(x, *window, "2-settings-chosen");
    // Other lines may follow (the changed settings are saved within a second).
    EXPECT_TRUE(
        waitFor([&] { return run.output().find("Settings problems: none\n") != std::string::npos; }, 5s))
        << run.output();

    // Back to the tab row, over to Replay, and play the one replay.
    press(x, {XK_Escape, XK_Right, XK_Right, XK_Right});
    shot(x, *window, "3-replay-tab");
    press(x, XK_Return);
    ASSERT_TRUE(waitFor([&] { return fs::exists(dir / "record.txt"); }, 20s)) << run.output();
    std::string record = slurp(dir / "record.txt");
    EXPECT_NE(record.find("arg " + chosenDosbox + "\n"), std::string::npos) << record;
    EXPECT_NE(record.find("CRYSTAL.REC"), std::string::npos) << record;
    // The card of the lower-case soundcrd.inf is no Gravis UltraSound.
    EXPECT_EQ(record.find("gus=true"), std::string::npos) << record;
    test::writeText(dir / "exit-now", "0");
    ASSERT_TRUE(waitFor([&] { return run.output().find("DOSBox has terminated") != std::string::npos; }, 20s))
        << run.output();

    // Settings tab, past Pilots (back on the program's settings, the category opened last), the game's
    // settings: game speed one step up.
    press(x, {XK_Right, XK_Right, XK_Down, XK_Return, XK_Down, XK_Down, XK_Down, XK_Down, XK_Return});
    shot(x, *window, "4-game-speed");
    press(x, {XK_Escape});
    ASSERT_TRUE(run.running()) << run.output();
    x.requestClose(window->window);
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << run.output();

    EXPECT_EQ(OMFConf::loadFile(game / "setup.cfg").speed(), (speedBefore + 1) % 11) << run.output();
    struct stat st {};
    ASSERT_EQ(::stat((game / "setup.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(game / "SETUP.CFG.tmp"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CRYSTAL.REC", "file0001.exe", "setup.cfg", "setup.exe",
                                               "soundcrd.inf"}));
    std::string settings = slurp(dir / "work" / "wispcfg.json");
    EXPECT_NE(settings.find("\"dosBoxPath\": \"" + chosenDosbox + "\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"omfPath\": \"" + game.string() + "\""), std::string::npos) << settings;
    // The two dialogs asked, and no other.
    EXPECT_EQ(slurp(dir / "count"), "2\n");
}

} // namespace
} // namespace wisp::e2e
