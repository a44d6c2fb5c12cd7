/*
 * Runs the X11 window against a real X server to check both sides of its event wait: a watched key
 * ends it early, and a quiet wait lasts its full time. In the key test a second thread fakes the
 * key press while the main thread waits, and the time measured around the wait decides the result.
 */
#include <gtest/gtest.h>

#include "fakes/TestSupport.h"
#include "session/LiveDosBoxSession.h"
#include "ui/linux/X11Container.h"

#include "fakes/QuietWait.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace wisp {
namespace {

using namespace std::chrono_literals;

// The loop's wait wakes for a key pressed anywhere on the desktop (the session's key watch).
TEST(X11ContainerKeysTest, WaitReturnsWhenAWatchedKeyArrives) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
    }
    X11Container window;
    ASSERT_TRUE(window.init());
    LiveDosBoxSession session;
    session.openSystemKeys();
    window.setWakeSource(session.wakeSource());
    window.waitForEvents(50); // whatever the new window had queued
    // Leftover events could end the measured wait before the key is sent.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    std::thread typist([&] {
        std::this_thread::sleep_for(200ms);
        // The thread opens its own connection, so it shares no Xlib state with the waiting window.
        Display* d = XOpenDisplay(nullptr);
        // No window gets the key, so only the desktop watch can wake the wait.
        XSetInputFocus(d, None, RevertToNone, CurrentTime);
        KeyCode code = XKeysymToKeycode(d, XK_b);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
        // Closing also sends the requests still buffered in this connection, the fake key events
        // among them.
        XCloseDisplay(d);
    });
    auto start = std::chrono::steady_clock::now();
    window.waitForEvents(5000);
    auto waited = std::chrono::steady_clock::now() - start;
    typist.join();
    // The key comes after about 200 ms and the wait's own limit is 5 s, so anything under 3 s
    // means it was woken. The lower bound of 150 ms leaves room for the thread starting before the
    // clock is read.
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

} // namespace
} // namespace wisp
