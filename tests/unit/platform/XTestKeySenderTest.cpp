/*
 * Drives the key sender and the key watch against a real X server, with the listener's separate
 * connection as the witness of what arrived. Tests about signals and kills run the sender in a
 * forked child, so the test process survives and can ask the server whether the key is still down.
 * The last test needs no server: it sets the environment so that both classes have to explain why
 * they cannot work.
 */
#include "platform/linux/XTestKeySender.h"
#include "PlatformTestSupport.h"
#include "XKeysTest.h"
#include "platform/linux/XKeyWatch.h"

#include <X11/keysym.h>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wisp {
namespace {

using namespace std::chrono_literals;
using test::XKeyEvent;
using test::XKeyListener;

class XKeysTest : public ::testing::Test {
protected:
    // The listener is built with the fixture and holds a null display if it could not connect. A
    // fatal failure here keeps the test body from running, so keycode() is not reached with that
    // null.
    void SetUp() override {
        if (!test::haveDisplay()) {
            WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
        }
        ASSERT_NE(listener.display(), nullptr);
    }
    unsigned keycode(KeySym keysym) { return XKeysymToKeycode(listener.display(), keysym); }

    XKeyListener listener;
};

TEST_F(XKeysTest, KeysArriveAsTheKeycodesOfTheirKeysyms) {
    XTestKeySender sender;
    ASSERT_TRUE(sender.problems().empty());
    listener.collect(50ms); // the releases of the first sender's start
    listener.raw.clear();
    const std::pair<int32_t, KeySym> keys[] = {{98, XK_b},     {273, XK_Up}, {303, XK_Shift_R},
                                               {257, XK_KP_1}, {282, XK_F1}, {39, XK_apostrophe}};
    // The expected keycode is looked up from the keysym on the running server, because keycodes
    // depend on its keyboard mapping.
    for (const auto& [sdlKey, keysym] : keys) {
        listener.raw.clear();
        EXPECT_TRUE(sender.sendKey(sdlKey, false));
        EXPECT_TRUE(sender.sendKey(sdlKey, true));
        listener.collect(60ms);
        unsigned code = keycode(keysym);
        // XKeysymToKeycode gives 0 for a keysym the keyboard lacks; without this check two zeros
        // could pass as a match.
        ASSERT_NE(code, 0u);
        EXPECT_EQ(sender.keycodeOf(sdlKey), code) << sdlKey;
        EXPECT_EQ(listener.raw, (std::vector<XKeyEvent>{{code, false}, {code, true}})) << sdlKey;
    }
}

TEST_F(XKeysTest, KeyWithoutKeycodeIsDropped) {
    XTestKeySender sender;
    listener.collect(50ms); // the releases of the first sender's start
    listener.raw.clear();
    EXPECT_FALSE(sender.canSend(27)) << "Escape is not an injectable key";
    EXPECT_FALSE(sender.sendKey(27, false));
    EXPECT_FALSE(sender.sendKey(99999, false));
    EXPECT_TRUE(sender.canSend(98));
    listener.collect(40ms);
    EXPECT_TRUE(listener.raw.empty());
}

// The server repeats a held key; the focused window would see release and press pairs.
// A key held by the sender stays one press.
TEST_F(XKeysTest, HeldKeyIsNotRepeated) {
    // Core key events go to the focused window, so the focus has to be set before the key is
    // pressed.
    listener.focusOwnWindow();
    XTestKeySender sender;
    unsigned code = keycode(XK_c);
    ASSERT_TRUE(sender.sendKey(99, false));
    listener.collect(1500ms); // longer than the server's repeat delay (660 ms)
    ASSERT_TRUE(sender.sendKey(99, true));
    listener.collect(60ms);
    EXPECT_EQ(listener.window, (std::vector<XKeyEvent>{{code, false}, {code, true}}));
}

// A child process presses a key and then ends by a signal: the key is released.
TEST_F(XKeysTest, KeysHeldAtASignalOrCrashAreReleased) {
    // Looked up before the fork: the child inherits the listener's X connection, and using it from
    // both processes would mix up their requests.
    unsigned code = keycode(XK_g);
    for (int signal : {SIGTERM, SIGINT, SIGSEGV, SIGABRT}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            XTestKeySender sender;
            sender.sendKey(103, false);
            raise(signal);
            // Reached only if the signal did not end the child; status 0 then fails the check
            // below. _exit also runs no destructors, so the sender's destructor cannot be what
            // releases the key.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Ended by the signal (or, under AddressSanitizer, by its crash report).
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal;
        EXPECT_FALSE(listener.keyStaysDown(code)) << "still down after signal " << signal;
    }
}

// Written from a signal handler, hence the type. The child sets its own copy after the fork; the
// parent's stays 0.
volatile sig_atomic_t quitRequested = 0;

// A handler installed earlier (SDL asks the program to quit on SIGTERM) still gets the
// signal, after the keys were released.
TEST_F(XKeysTest, SignalStillReachesTheHandlerInstalledBefore) {
    unsigned code = keycode(XK_f);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Has to come before the sender is built, since the test is about a handler that was
        // already there.
        signal(SIGTERM, [](int) { quitRequested = 1; });
        XTestKeySender sender;
        sender.sendKey(102, false);
        raise(SIGTERM);
        // Status 7 means the handler ran and returned; 1 means the signal was survived but never
        // reached it. A child ended by the signal fails WIFEXITED instead.
        _exit(quitRequested == 1 ? 7 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_FALSE(listener.keyStaysDown(code));
}

// SIGKILL cannot be caught: the key stays down until the next program start lets it go.
TEST_F(XKeysTest, KeysLeftByAKilledRunAreReleasedAtTheNextStart) {
    unsigned code = keycode(XK_h);
    // The pipe tells the parent that sendKey has returned; without it SIGKILL could arrive before
    // the key is pressed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        XTestKeySender sender;
        sender.sendKey(104, false);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    listener.collect(50ms);
    // Asks once with keyDown, because here the key is expected to be down; keyStaysDown would
    // spend its two seconds waiting for a release.
    EXPECT_TRUE(listener.keyDown(code)) << "the killed run left its key down";

    pid_t next = fork();
    ASSERT_GE(next, 0);
    if (next == 0) {
        // No key is sent here: construction alone has to release what the killed process left, as
        // _exit skips the destructor.
        XTestKeySender sender; // the next start
        _exit(0);
    }
    waitpid(next, nullptr, 0);
    EXPECT_FALSE(listener.keyStaysDown(code));
}

TEST_F(XKeysTest, WatchReportsDesktopKeysAsKeyNumbers) {
    XKeyWatch watch;
    ASSERT_TRUE(watch.problems().empty());
    ASSERT_GE(watch.fileDescriptor(), 0);
    EXPECT_TRUE(watch.takeKeys().empty());
    const std::pair<KeySym, int32_t> keys[] = {
        {XK_b, 98}, {XK_Up, 273}, {XK_KP_1, 257}, {XK_Control_R, 305}, {XK_Escape, 0}};
    std::vector<WatchedKey> expected;
    // The events are injected through the listener's connection, not by a sender, so the watch has
    // to pick up another client's keys. Four of the five keys have a number, which makes 8
    // expected entries.
    for (const auto& [keysym, sdlKey] : keys) {
        unsigned code = keycode(keysym);
        XTestFakeKeyEvent(listener.display(), code, True, CurrentTime);
        XTestFakeKeyEvent(listener.display(), code, False, CurrentTime);
        if (sdlKey != 0) {
            // Escape is outside the key table
            expected.push_back({sdlKey, false});
            expected.push_back({sdlKey, true});
        }
    }
    // Pushes the queued requests to the server and waits until it has processed them, before the
    // watch is polled.
    XSync(listener.display(), False);
    std::vector<WatchedKey> seen;
    auto end = std::chrono::steady_clock::now() + 2s;
    // One takeKeys() may return several keys or none, so the results are gathered until the count
    // is reached or two seconds pass.
    while (seen.size() < expected.size() && std::chrono::steady_clock::now() < end) {
        pollfd fd{watch.fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        for (const WatchedKey& key : watch.takeKeys()) {
            seen.push_back(key);
        }
    }
    EXPECT_EQ(seen, expected);
}

// A plain TEST without the fixture, so it also runs where there is no X server.
TEST(XKeysProblemsTest, SaysWhyKeysCannotBeSent) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* problem;
    };
    const Case cases[] = {
        {nullptr, nullptr, "No X display: pads cannot play"},
        {nullptr, "wayland-0", "Pads need XWayland, not plain Wayland"},
        {":4711", nullptr, "X display unreachable: pads cannot play"},
    };
    for (const Case& c : cases) {
        std::optional<testing::ScopedEnv> display;
        std::optional<testing::ScopedEnv> wayland;
        // A null entry becomes an empty variable, so an empty DISPLAY has to count as no display.
        // Both variables are set before the sender and the watch are built.
        display.emplace("DISPLAY", c.display ? c.display : "");
        wayland.emplace("WAYLAND_DISPLAY", c.wayland ? c.wayland : "");
        XTestKeySender sender;
        XKeyWatch watch;
        EXPECT_EQ(sender.problems(), std::vector<std::string>{c.problem});
        EXPECT_EQ(watch.problems(), std::vector<std::string>{c.problem});
        EXPECT_FALSE(sender.sendKey(98, false));
        EXPECT_EQ(watch.fileDescriptor(), -1);
    }
}

} // namespace
} // namespace wisp
