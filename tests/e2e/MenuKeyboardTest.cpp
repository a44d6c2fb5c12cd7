#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>

// The whole program driven by real key presses through XTest, as a player at the keyboard.

namespace wisp::e2e {
namespace {

using namespace std::chrono_literals;

class MenuKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        dir = std::filesystem::temp_directory_path() / "wisp-e2e-keyboard";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "bin");
        // Any dialog is answered at once, by a zenity that only says "cancelled".
        std::ofstream(dir / "bin" / "zenity")
            << "#!/bin/sh\necho \"$@\" >> \"" << (dir / "dialogs.txt").string() << "\"\nexit 1\n";
        std::filesystem::permissions(dir / "bin" / "zenity", std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(dir);
        }
    }

    void press(XDisplay& x, KeySym key) { x.tap(key); }

    std::filesystem::path dir;
};

TEST_F(MenuKeyboardTest, TogglesJoystickSupportInTheSettingsWithTheKeyboard) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(x.get(), &event, &error, &major, &minor));

    std::string path =
        (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ProgramRun run(WISP_EXE, dir, {"PATH=" + path});
    ASSERT_TRUE(run.started());
    auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
    ASSERT_TRUE(window.has_value()) << run.output();
    XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
    XFlush(x.get());
    std::this_thread::sleep_for(500ms);

    // Walk the tabs both ways to Settings, open the program's own settings, go down twice
    // to "Joystick Support", toggle it, and back out to the tab row.
    for (KeySym key : {XK_Right, XK_Right, XK_Right, XK_Right, XK_Left, XK_Left, XK_Left, XK_Left, XK_Left}) {
        press(x, key);
    }
    for (KeySym key : {XK_Return, XK_Down, XK_Down, XK_Return, XK_Escape, XK_Escape}) {
        press(x, key);
    }
    ASSERT_TRUE(run.running()) << run.output();
    x.requestClose(window->window);
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << run.output();

    std::string settings = slurp(dir / "wispcfg.json");
    EXPECT_NE(settings.find("\"joyEnabled\": false"), std::string::npos) << settings << "\n" << run.output();
    // Every key reached the menus (the main menu logs each input it receives).
    std::string out = run.output();
    EXPECT_NE(out.find("name=Escape"), std::string::npos) << out;
    // No dialog was needed on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "dialogs.txt"));
}

// The real zenity name box, opened from the Play tab: it starts with the pilot's name, and
// Escape (Cancel) keeps that name, as OK on the untouched box does.
TEST_F(MenuKeyboardTest, TheRealNameBoxStartsWithTheNameAndCancelKeepsIt) {
    if (::access("/usr/bin/zenity", X_OK) != 0) {
        WISP_SKIP_UNLESS_CI("needs zenity (scripts/install-deps.sh installs it)");
    }
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    // A game folder and a DOSBox that pass the settings checks: the Play tab takes input.
    const std::filesystem::path game = dir / "game";
    std::filesystem::create_directories(game);
    for (const char* name : {"FILE0001.EXE", "SETUP.EXE", "SETUP.CFG", "SOUNDCRD.INF"}) {
        std::ofstream(game / name) << "x";
    }
    std::ofstream(dir / "wispcfg.json") << "{\"dosBoxPath\": \"/bin/true\", \"omfPath\": \"" << game.string()
                                        << "\", \"p2name\": \"Jurgen\"}";

    ProgramRun run(WISP_EXE, dir);
    ASSERT_TRUE(run.started());
    // The box is the program's child: it never outlives the test.
    struct EndBoxes {
        pid_t parent;
        ~EndBoxes() {
            for (pid_t child : childrenOf(parent)) {
                if (slurp("/proc/" + std::to_string(child) + "/comm").starts_with("zenity")) {
                    ::kill(child, SIGKILL);
                }
            }
        }
    } endBoxes{run.pid()};
    auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
    ASSERT_TRUE(window.has_value()) << run.output();

    for (KeySym answer : {XK_Escape, XK_Return}) {
        SCOPED_TRACE(answer == XK_Escape ? "Escape" : "Return");
        XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(500ms);
        // Versus, Training, Normal Start, Host, Join, Enhancement, Pilot 1 Name, Pilot 2 Name.
        for (int i = 0; i < 7; ++i) {
            press(x, XK_Down);
        }
        press(x, XK_Return);
        auto box = x.waitForWindow("Pilot Name", 20s);
        ASSERT_TRUE(box.has_value()) << run.output();
        XSetInputFocus(x.get(), box->window, RevertToParent, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(500ms);
        press(x, answer);
        bool closed = false;
        for (int i = 0; i < 100 && !closed; ++i) {
            closed = !x.findWindow("Pilot Name").has_value();
            std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(closed) << "the name box did not close";
        // Back to the top of the Play tab for the next round.
        XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(500ms);
        for (int i = 0; i < 7; ++i) {
            press(x, XK_Up);
        }
    }
    ASSERT_TRUE(run.running()) << run.output();
    x.requestClose(window->window);
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << run.output();
    std::string settings = slurp(dir / "wispcfg.json");
    EXPECT_NE(settings.find("\"p2name\": \"Jurgen\""), std::string::npos) << settings << "\n" << run.output();
}

} // namespace
} // namespace wisp::e2e
