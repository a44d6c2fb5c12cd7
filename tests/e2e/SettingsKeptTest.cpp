#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>

// Settings changed in the menus reach wispcfg.json while the program runs, so a program
// that is killed keeps them.

namespace wisp::e2e {
namespace {

using namespace std::chrono_literals;

class SettingsKeptTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        dir = std::filesystem::temp_directory_path() / "wisp-e2e-settings-kept";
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

TEST_F(SettingsKeptTest, ChangesMadeInTheMenusSurviveAKill) {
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

    // A binding: Controls, Player 1, the second input, bound to W, back to the tab row.
    for (KeySym key : {XK_Right, XK_Down, XK_Return, XK_Down, XK_Return, XK_w, XK_Escape}) {
        press(x, key);
    }
    // A setter: Settings (past Replay and Pilots), the program's own settings, "Joystick
    // Support" switched off.
    for (KeySym key : {XK_Right, XK_Right, XK_Right, XK_Return, XK_Down, XK_Down, XK_Return, XK_Escape}) {
        press(x, key);
    }
    ASSERT_TRUE(run.running()) << run.output();
    std::this_thread::sleep_for(1500ms);
    run.signal(SIGKILL);
    ASSERT_TRUE(run.waitExit(10s).has_value());

    std::string settings = slurp(dir / "wispcfg.json");
    EXPECT_NE(settings.find("\"joyEnabled\": false"), std::string::npos) << settings << "\n" << run.output();
    EXPECT_NE(settings.find("\"p1Config\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"name\": \"W\""), std::string::npos) << settings;
    EXPECT_FALSE(std::filesystem::exists(dir / "dialogs.txt"));
}

} // namespace
} // namespace wisp::e2e
