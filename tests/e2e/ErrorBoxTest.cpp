#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>

#include <csignal>
#include <functional>

namespace wisp::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kBoxTitle = "No dialog can be shown";

// The processes showing the error boxes of the program `starter`: the helpers it started
// and whatever they started themselves (they carry the same arguments).
std::vector<pid_t> boxProcesses(pid_t starter) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string cmdline = slurp(entry.path() / "cmdline");
        std::vector<std::string> args;
        for (size_t begin = 0; begin < cmdline.size();) {
            size_t end = cmdline.find('\0', begin);
            args.push_back(cmdline.substr(begin, end - begin));
            begin = end == std::string::npos ? cmdline.size() : end + 1;
        }
        if (args.size() >= 3 && args[1] == "--wisp-error-box" && args[2] == std::to_string(starter)) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return waitUntil(done, timeout);
}

// Wisp on a desktop without zenity: choosing the DOSBox program cannot show the file
// dialog, so Wisp says so in an error box of its own.
class ErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        dir = fs::temp_directory_path() /
              ("wisp-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        // Neither zenity nor DOSBox on the search path.
        fs::create_directories(dir / "no-programs");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir);
        }
    }

    void press(KeySym key) {
        KeyCode code = XKeysymToKeycode(x.get(), key);
        XTestFakeKeyEvent(x.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(x.get(), code, False, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(150ms);
    }
    void focus(Window w) {
        XSetInputFocus(x.get(), w, RevertToParent, CurrentTime);
        XFlush(x.get());
        std::this_thread::sleep_for(300ms);
    }

    // Starts Wisp and asks for the DOSBox program in the Settings tab; returns the box.
    std::optional<XDisplay::Found> openBox(ProgramRun& run) {
        auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
        if (!window) {
            ADD_FAILURE() << "no window\n" << run.output();
            return std::nullopt;
        }
        wispWindow = window->window;
        focus(wispWindow);
        for (KeySym key : {XK_Left, XK_Return, XK_Return}) {
            press(key);
        }
        auto box = x.waitForWindow(kBoxTitle, 20s);
        if (!box) {
            ADD_FAILURE() << "no error box\n" << run.output();
        }
        return box;
    }

    fs::path dir;
    XDisplay x;
    Window wispWindow = 0;
};

// While the box is on screen the program goes on: it takes keys and ends on SIGTERM, and
// nothing of it, neither its window nor the box nor a process, stays behind; nor when it is
// killed outright.
TEST_F(ErrorBoxTest, TheBoxNeverHoldsTheProgramUp) {
    ASSERT_NE(x.get(), nullptr);
    for (int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
        fs::remove_all(dir / "work");
        fs::create_directories(dir / "work");
        ProgramRun run(WISP_EXE, dir / "work", {"PATH=" + (dir / "no-programs").string()});
        ASSERT_TRUE(run.started());
        auto box = openBox(run);
        ASSERT_TRUE(box.has_value());
        const pid_t wisp = run.pid();
        EXPECT_FALSE(boxProcesses(wisp).empty());
        EXPECT_NE(run.output().find("zenity is not installed"), std::string::npos) << run.output();

        // The loop still runs: a key in Wisp's window reaches its menu (which logs each input).
        focus(wispWindow);
        press(XK_Up);
        EXPECT_TRUE(waitFor([&] { return run.output().find("name=Up") != std::string::npos; }, 5s))
            << run.output();

        run.signal(sig);
        auto status = run.waitExit(10s);
        ASSERT_TRUE(status.has_value()) << "Wisp did not end while its error box showed";
        EXPECT_EQ(*status, sig == SIGTERM ? 0 : 128 + SIGKILL) << run.output();
        EXPECT_TRUE(waitFor([&] { return boxProcesses(wisp).empty(); }, 5s));
        EXPECT_TRUE(
            waitFor([&] { return !x.findWindow(kBoxTitle) && !x.findWindow("Wisp Project", wisp); }, 5s))
            << "a window stayed on screen";
    }
}

// A helper whose starter is gone by the time it runs shows nothing.
TEST_F(ErrorBoxTest, AHelperStartedForAnotherProgramShowsNothing) {
    fs::create_directories(dir / "work");
    ProgramRun run(WISP_EXE, dir / "work", {},
                   {"--wisp-error-box", std::to_string(getppid()), "", kBoxTitle, "not for this program"});
    ASSERT_TRUE(run.started());
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_FALSE(x.findWindow(kBoxTitle));
}

// The box closes on Enter and on Escape, and Wisp carries on.
TEST_F(ErrorBoxTest, EnterAndEscapeCloseTheBox) {
    ASSERT_NE(x.get(), nullptr);
    for (KeySym key : {XK_Return, XK_Escape}) {
        SCOPED_TRACE(key == XK_Return ? "Enter" : "Escape");
        fs::remove_all(dir / "work");
        fs::create_directories(dir / "work");
        ProgramRun run(WISP_EXE, dir / "work", {"PATH=" + (dir / "no-programs").string()});
        ASSERT_TRUE(run.started());
        auto box = openBox(run);
        ASSERT_TRUE(box.has_value());
        focus(box->window);
        press(key);
        EXPECT_TRUE(waitFor([&] { return boxProcesses(run.pid()).empty(); }, 5s));
        EXPECT_TRUE(waitFor([&] { return !x.findWindow(kBoxTitle); }, 5s));
        ASSERT_TRUE(run.running()) << run.output();
        x.requestClose(wispWindow);
        auto status = run.waitExit(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0) << run.output();
    }
}

} // namespace
} // namespace wisp::e2e
