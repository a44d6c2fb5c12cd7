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

    void press(XDisplay& x, KeySym key) {
        KeyCode code = XKeysymToKeycode(x.get(), key);
        XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
        XFlush(x.get());
        // One key at a time, with time for a frame or two in between.
        std::this_thread::sleep_for(150ms);
    }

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

} // namespace
} // namespace wisp::e2e
