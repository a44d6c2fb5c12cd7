#include <gtest/gtest.h>

#include "Emulators.h"
#include "fakes/TestSupport.h"
#include "unit/platform/XKeysTest.h"

#include "app/WispProject.h"
#include "input/EventProcessor.h"
#include "platform/linux/XKeySyms.h"
#include "session/KeyInjector.h"
#include "session/LiveDosBoxSession.h"
#include "ui/linux/X11Container.h"

#include <SDL2/SDL.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>

// A pad plays the game: the program runs in this process with an SDL virtual joystick, starts
// each real emulator (Emulators.h) with its generated configuration and mapper files, and the
// stand-in game logs every key it reads from the BIOS.

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::XKeyEvent;
using test::XKeyListener;

using e2e::Emulator;

class PadInjectionTest : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        if (!test::haveDisplay()) {
            WISP_SKIP_UNLESS_CI("needs an X server (the tests run under Xvfb)");
        }
        WISP_REQUIRE_EMULATOR(emulator);
        e2e::giveStagingItsOwnConfigFolder(dir / "config");
        if (!fs::exists(fs::path(WISP_BINARY_DIR) / "standins" / "game" / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        fs::create_directories(dir / "work");
        // A fresh copy for each test, so log and flag files from one run cannot satisfy the waits
        // of the next. Without the recursive option only the files directly in the folder are
        // copied.
        fs::copy(fs::path(WISP_BINARY_DIR) / "standins" / "game", game);
        test::writeText(game / "STAYOPEN.FLG", "");
        work.emplace(dir / "work");
        ASSERT_TRUE(window.init());
        session.openSystemKeys();
        // A stick with 2 axes, 4 buttons and a hat.
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.nhats = 1;
        desc.name = "Virtual stick";
        padIndex = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(padIndex, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(padIndex);
        ASSERT_NE(pad, nullptr);
        // Bindings name the pad by its instance id; the device index serves only to open and
        // detach it.
        padId = SDL_JoystickInstanceID(pad);
    }

    // GoogleTest calls this even when SetUp skipped or failed, so the pad may still be null and no
    // game may have started.
    void TearDown() override {
        // The check on the pid matters: kill with 0 or -1 would signal a whole group of processes,
        // this one included.
        if (session.running() && session.pid() > 0) {
            ::kill(session.pid(), SIGKILL);
            ::waitpid(session.pid(), nullptr, 0);
        }
        if (pad != nullptr) {
            SDL_JoystickClose(pad);
        }
        session.close();
        window.destroy();
        work.reset();
    }

    // Built by the program's own conversion, so that the result compares equal to the entries
    // keycodeOfSpare searches.
    InputBinding binding(ControlType type, int32_t id, int32_t direction) {
        return EventProcessor::controllerBinding(ControllerEvent{type, id, direction, false}, padId);
    }

    // Player 1's punch on button 0 and up on the hat's up position; the rest default keys.
    void configure() {
        WispConf conf(dir / "work" / "wispcfg.json");
        e2e::useEmulator(conf, emulator);
        conf.setOmfPath(game.string());
        conf.setJoyEnabled(true);
        conf.p1Config().setPunch(binding(ControlType::BUTTON, 0, 0));
        conf.p1Config().setUp(binding(ControlType::HAT, 0, SDL_HAT_UP));
        // startGame hands this same path to WispProject, so the file has to be written before the
        // program is constructed.
        conf.save();
    }

    // Runs program passes until `done` holds. The condition is asked first, so one that already
    // holds costs no pass; the time limit is looked at only between passes, so a slow pass can
    // overrun it.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // A pass that returns false is followed by a wait for window events, which keeps the
            // loop from spinning.
            if (!project->runPass()) {
                window.waitForEvents(project->idleWaitMillis());
            }
        }
        return true;
    }
    // The condition never holds, so the time limit ends the loop and the false result is dropped.
    // A plain sleep here would stop the program too.
    void runFor(std::chrono::milliseconds time) {
        runUntil([] { return false; }, time);
    }

    // Starts the game and gives DOSBox's window the keyboard focus.
    void startGame() {
        configure();
        project = std::make_unique<WispProject>(dir / "work" / "wispcfg.json");
        project->setProgramDirectory(WISP_BINARY_DIR);
        project->onStart(window, session);
        project->startLoopClock();
        runFor(100ms); // the pad is taken up
        // Taken before the launch, so the 2.5 s in quitGame also count the emulator's own start.
        started = std::chrono::steady_clock::now();
        project->games().startNormal();
        ASSERT_TRUE(runUntil([&] { return fs::exists(game / "RANARGS.TXT"); }, 60s))
            << "the game did not start";
        Display* d = listener.display();
        Window dosbox = 0;
        ASSERT_TRUE(runUntil(
            [&] {
                dosbox = e2e::findEmulatorWindow(d, DefaultRootWindow(d));
                return dosbox != 0;
            },
            20s));
        XWarpPointer(d, None, dosbox, 0, 0, 0, 0, 20, 20);
        XSetInputFocus(d, dosbox, RevertToPointerRoot, CurrentTime);
        // Waits until the server has handled the pointer move and the focus change.
        XSync(d, False);
        runFor(300ms);
        // The key tables are built once the game link has found DOSBox's memory.
        ASSERT_TRUE(runUntil([&] { return project->gameLink().located(); }, 30s))
            << "DOSBox's memory was not found";
        listener.collect(50ms); // what came before (the releases of the program's start)
        listener.raw.clear();
    }

    // Ends the game by its flag file, once it has played longer than the 1.5 s within which
    // DOSBox Staging refuses to exit (the real game never ends sooner).
    void quitGame() {
        // Called 2.1 s after the launch, this runs the program for another 0.4 s; called later, it
        // returns at once.
        runUntil([&] { return std::chrono::steady_clock::now() - started > 2500ms; }, 10s);
        test::writeText(game / "QUIT.FLG", "");
    }

    // The X keycode of the key mapped to `input`. 0 means none: the input is not mapped, or its
    // key has no keycode on this server. X keycodes start at 8, so 0 cannot be a real one.
    unsigned keycodeOfSpare(const InputBinding& input) {
        for (const auto& [bound, key] : session.keyInjector()->inputToKeyMapping()) {
            if (bound == input) {
                return XKeysymToKeycode(listener.display(), keySymForSdlKey(key).value_or(0));
            }
        }
        return 0;
    }

    // Reads the whole log again on each call, and gives an empty list while the file does not
    // exist. DOS line ends are cut: "1C0D" followed by a carriage return becomes "1C0D".
    std::vector<std::string> keysRead() {
        std::vector<std::string> lines;
        std::ifstream in(game / "KEYS.TXT");
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.pop_back();
            }
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    const Emulator emulator = GetParam();
    std::chrono::steady_clock::time_point started;
    test::TempDir dir;
    // Must stay below `dir`, which its initializer uses.
    fs::path game = dir / "OMF 2097";
    std::optional<test::ScopedWorkingDirectory> work;
    X11Container window;
    LiveDosBoxSession session;
    // Declared after the window and session passed to onStart, so it is destroyed before them.
    std::unique_ptr<WispProject> project;
    XKeyListener listener;
    int padIndex = -1;
    SDL_Joystick* pad = nullptr;
    SDL_JoystickID padId = -1;
};

TEST_P(PadInjectionTest, PadButtonAndHatArriveAsPlayerOnesKeys) {
    startGame();
    // An ASSERT that fails in startGame leaves only that function; this stops the test as well.
    ASSERT_FALSE(HasFatalFailure());
    unsigned punchCode = keycodeOfSpare(binding(ControlType::BUTTON, 0, 0));
    unsigned upCode = keycodeOfSpare(binding(ControlType::HAT, 0, SDL_HAT_UP));
    ASSERT_NE(punchCode, 0u);
    ASSERT_NE(upCode, 0u);

    SDL_JoystickSetVirtualButton(pad, 0, 1);
    // The virtual pad holds just its current state. Without passes between press and release, the
    // program would never see the button down.
    runFor(150ms);
    SDL_JoystickSetVirtualButton(pad, 0, 0);
    runFor(150ms);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_UP);
    runFor(150ms);
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
    ASSERT_TRUE(runUntil([&] { return keysRead().size() >= 2; }, 10s)) << "the game read too few keys";
    // Time for an unwanted third key to show up before the count is checked.
    runFor(300ms);

    // Enter (scan code 1C) for the punch, the Up arrow (48) for up: player 1's own keys.
    std::vector<std::string> keys = keysRead();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], "1C0D");
    // The second byte of an arrow key is 00 or E0, depending on the BIOS call that reads it, so
    // only the scan code is compared.
    EXPECT_EQ(keys[1].substr(0, 2), "48");

    listener.collect(50ms);
    std::vector<XKeyEvent> ours;
    for (const XKeyEvent& e : listener.raw) {
        if (e.keycode == punchCode || e.keycode == upCode) {
            ours.push_back(e);
        }
    }
    // False marks a press and true a release. The exact list also rules out repeats and a release
    // that comes late, after the next press.
    EXPECT_EQ(ours, (std::vector<XKeyEvent>{
                        {punchCode, false}, {punchCode, true}, {upCode, false}, {upCode, true}}));

    quitGame();
    EXPECT_TRUE(runUntil([&] { return !project->games().running(); }, 30s)) << "DOSBox did not end";
}

TEST_P(PadInjectionTest, UnpluggingThePadMidPressReleasesTheKey) {
    startGame();
    ASSERT_FALSE(HasFatalFailure());
    unsigned punchCode = keycodeOfSpare(binding(ControlType::BUTTON, 0, 0));
    ASSERT_NE(punchCode, 0u);

    SDL_JoystickSetVirtualButton(pad, 0, 1);
    // Without seeing the key down first, the wait for its release below would pass even if nothing
    // had been sent.
    ASSERT_TRUE(runUntil([&] { return listener.keyDown(punchCode); }, 5s)) << "the press was not sent";
    SDL_JoystickClose(pad);
    // Keeps TearDown from closing the pad a second time.
    pad = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(padIndex), 0) << SDL_GetError();
    EXPECT_TRUE(runUntil([&] { return !listener.keyDown(punchCode); }, 5s)) << "the key stayed down";
    EXPECT_TRUE(session.keyInjector()->heldKeys().empty());
    ASSERT_TRUE(runUntil([&] { return !keysRead().empty(); }, 10s));
    EXPECT_EQ(keysRead().front(), "1C0D");

    quitGame();
    EXPECT_TRUE(runUntil([&] { return !project->games().running(); }, 30s)) << "DOSBox did not end";
}

// A key held when DOSBox ends is let go: the desktop must not inherit it.
TEST_P(PadInjectionTest, KeysHeldWhenDosBoxEndsAreReleased) {
    startGame();
    ASSERT_FALSE(HasFatalFailure());
    unsigned upCode = keycodeOfSpare(binding(ControlType::HAT, 0, SDL_HAT_UP));
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_UP);
    ASSERT_TRUE(runUntil([&] { return listener.keyDown(upCode); }, 5s));
    // The hat stays up to the end of the test, so the release cannot come from the pad.
    quitGame();
    ASSERT_TRUE(runUntil([&] { return !project->games().running(); }, 30s)) << "DOSBox did not end";
    listener.collect(50ms);
    EXPECT_FALSE(listener.keyDown(upCode));
}

// Each test above runs once per listed emulator, with emulatorName supplying the ending of its
// name.
INSTANTIATE_TEST_SUITE_P(Emulators, PadInjectionTest, ::testing::ValuesIn(e2e::emulators()),
                         e2e::emulatorName);

} // namespace
} // namespace wisp
