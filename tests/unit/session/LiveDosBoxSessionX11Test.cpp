#include <gtest/gtest.h>

#include "fakes/TestSupport.h"
#include "platform/linux/LinuxProcess.h"
#include "session/LiveDosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/linux/X11Container.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace wisp {
namespace {

using namespace std::chrono_literals;

bool keyDown(Display* d, KeySym keysym) {
    char keys[32];
    XQueryKeymap(d, keys);
    KeyCode code = XKeysymToKeycode(d, keysym);
    return (keys[code / 8] >> (code % 8)) & 1;
}

// Switching controllers off lets go of the keys pads hold (the window is the focus the keys go to).
TEST(LiveDosBoxSessionX11Test, SwitchingControllersOffReleasesThePadsKeys) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    test::TempDir dir;
    WispConf conf(dir / "wispcfg.json");
    InputBinding punch{ControlType::BUTTON, 0, 0, "Joy 0 Button 0", 0, 0};
    conf.p1Config().setPunch(punch);
    X11Container window;
    ASSERT_TRUE(window.init());
    // The stand-in's output stays ours: no file beside the log.
    LiveDosBoxSession session(std::make_unique<LinuxProcessLauncher>());
    session.openSystemKeys();
    EXPECT_TRUE(session.inputProblems().empty());
    window.setJoystickEnabled(true);
    session.createJoyToKeyMappings(conf);
    // Keys are sent only while a DOSBox runs; a sleeping process stands in for it.
    session.start("/bin/sleep", "sleep 30");
    ASSERT_TRUE(session.running());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // Player 1's punch is the only pad binding: the first spare key, B (player 2 has A).
    session.sendKeyEvent(punch, false, false, false);
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(keyDown(d, XK_b));
    session.controllersSwitchedOff();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(keyDown(d, XK_b));
    XCloseDisplay(d);
    ::kill(session.pid(), SIGKILL);
    ::waitpid(session.pid(), nullptr, 0);
    session.close();
    window.destroy();
}

// With no DOSBox running, nothing is sent: the key would reach whatever window has the focus.
TEST(LiveDosBoxSessionX11Test, NothingIsSentWhileNoDosBoxRuns) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    test::TempDir dir;
    WispConf conf(dir / "wispcfg.json");
    InputBinding punch{ControlType::BUTTON, 0, 0, "Joy 0 Button 0", 0, 0};
    conf.p1Config().setPunch(punch);
    X11Container window;
    ASSERT_TRUE(window.init());
    // The stand-in's output stays ours: no file beside the log.
    LiveDosBoxSession session(std::make_unique<LinuxProcessLauncher>());
    session.openSystemKeys();
    session.createJoyToKeyMappings(conf);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    session.sendKeyEvent(punch, false, false, false);
    session.sendKeyEvent(InputBinding{ControlType::KEY, -1, 98, "B", -1, 0}, false, false, true);
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(keyDown(d, XK_b));
    EXPECT_TRUE(session.keyInjector()->heldKeys().empty());
    XCloseDisplay(d);
    session.close();
    window.destroy();
}

} // namespace
} // namespace wisp
