#include <gtest/gtest.h>

#include "fakes/TestSupport.h"
#include "settings/WispConf.h"
#include "ui/X11Container.h"

#include "fakes/QuietWait.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace wisp {
namespace {

using namespace std::chrono_literals;

// The loop's wait wakes for a key pressed anywhere on the desktop.
TEST(X11ContainerKeysTest, WaitReturnsWhenAWatchedKeyArrives) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    X11Container window;
    ASSERT_TRUE(window.init());
    window.waitForEvents(50); // whatever the new window had queued
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    std::thread typist([&] {
        std::this_thread::sleep_for(200ms);
        Display* d = XOpenDisplay(nullptr);
        // No window gets the key, so only the desktop watch can wake the wait.
        XSetInputFocus(d, None, RevertToNone, CurrentTime);
        KeyCode code = XKeysymToKeycode(d, XK_b);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        XCloseDisplay(d);
    });
    auto start = std::chrono::steady_clock::now();
    window.waitForEvents(5000);
    auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    EXPECT_LT(waited, 3s) << "the wait did not wake for the key";
    EXPECT_GE(waited, 150ms) << "the wait did not wait";
    window.destroy();
}

TEST(X11ContainerKeysTest, AQuietWaitLastsItsWholeTime) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    X11Container window;
    ASSERT_TRUE(window.init());
    test::expectQuietWaitsLastTheirTime(window);
    window.destroy();
}

bool keyDown(Display* d, KeySym keysym) {
    char keys[32];
    XQueryKeymap(d, keys);
    KeyCode code = XKeysymToKeycode(d, keysym);
    return (keys[code / 8] >> (code % 8)) & 1;
}

// Switching controllers off lets go of the keys pads hold.
TEST(X11ContainerKeysTest, SwitchingControllersOffReleasesThePadsKeys) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    test::TempDir dir;
    WispConf conf(dir / "wispcfg.json");
    ButtonMap punch{ControlType::BUTTON, 0, 0, "Joy 0 Button 0", 0, 0};
    conf.p1Config().setPunch(punch);
    X11Container window;
    ASSERT_TRUE(window.init());
    EXPECT_TRUE(window.inputProblems().empty());
    window.setJoystickEnabled(true);
    window.createJoyToKeyMappings(conf);
    // Keys are sent only while a DOSBox runs; a sleeping process stands in for it.
    window.executeCommand("/bin/sleep", "sleep 30");
    ASSERT_TRUE(window.dosBoxRunning());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // Player 1's punch is the only pad binding: the first spare key, B (player 2 has A).
    window.sendKeyEvent(punch, false, false, false);
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(keyDown(d, XK_b));
    window.setJoystickEnabled(false);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(keyDown(d, XK_b));
    XCloseDisplay(d);
    ::kill(window.dosBoxPid(), SIGKILL);
    ::waitpid(window.dosBoxPid(), nullptr, 0);
    window.destroy();
}

// With no DOSBox running, nothing is sent: the key would reach whatever window has the focus.
TEST(X11ContainerKeysTest, NothingIsSentWhileNoDosBoxRuns) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    test::TempDir dir;
    WispConf conf(dir / "wispcfg.json");
    ButtonMap punch{ControlType::BUTTON, 0, 0, "Joy 0 Button 0", 0, 0};
    conf.p1Config().setPunch(punch);
    X11Container window;
    ASSERT_TRUE(window.init());
    window.setJoystickEnabled(true);
    window.createJoyToKeyMappings(conf);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    window.sendKeyEvent(punch, false, false, false);
    window.sendKeyEvent(ButtonMap{ControlType::KEY, -1, 98, "B", -1, 0}, false, false, true);
    XSync(d, False);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(keyDown(d, XK_b));
    EXPECT_TRUE(window.keyInjector()->heldKeys().empty());
    XCloseDisplay(d);
    window.destroy();
}

} // namespace
} // namespace wisp
