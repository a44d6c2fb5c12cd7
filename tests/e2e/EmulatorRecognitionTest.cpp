#include <gtest/gtest.h>

#include "Emulators.h"
#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

// The player points the real program at each real emulator in the Settings tab: the program
// asks the emulator what it is, turns "Is DOSBox Staging?" to match and says so on the screen.

namespace wisp::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class EmulatorRecognitionTest : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        WISP_REQUIRE_EMULATOR(emulator);
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "config");
        // zenity answers the one file dialog with the emulator's path.
        test::writeText(dir / "bin" / "zenity", "#!/bin/sh\necho '" + emulator.path + "'\n");
        fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
        // Some other DOSBox was chosen before, with the switch the wrong way for this one.
        test::writeText(dir / "work" / "wispcfg.json",
                        "{\"dosBoxPath\": \"" +
                            (fs::path(WISP_BINARY_DIR) / "standins" / "fake_dosbox").string() +
                            "\", \"stagingCompat\": " + (emulator.staging ? "false" : "true") + "}\n");
    }

    void press(XDisplay& x, KeySym key) { x.tap(key, 200ms); }

    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return waitUntil(done, timeout);
    }

    const Emulator emulator = GetParam();
    test::TempDir dir;
};

TEST_P(EmulatorRecognitionTest, ChoosingTheEmulatorSetsTheSwitchAndSaysSo) {
    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    std::string path =
        (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ProgramRun run(WISP_EXE, dir / "work",
                   {"PATH=" + path, "XDG_CONFIG_HOME=" + (dir / "config").string(), "LC_ALL=C"});
    ASSERT_TRUE(run.started());
    auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
    ASSERT_TRUE(window.has_value()) << run.output();
    XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
    XFlush(x.get());
    std::this_thread::sleep_for(500ms);

    // Settings tab, the program's settings, the DOSBox location.
    for (KeySym key : {XK_Left, XK_Return, XK_Return}) {
        press(x, key);
    }
    const std::string said =
        emulator.staging ? "DOSBox Staging recognised at " : "Classic DOSBox recognised at ";
    EXPECT_TRUE(waitFor([&] { return run.output().find(said + emulator.path) != std::string::npos; }, 10s))
        << run.output();
    // The settings file names the switch only when it is on.
    EXPECT_TRUE(waitFor(
        [&] {
            return (slurp(dir / "work" / "wispcfg.json").find("\"stagingCompat\": true") !=
                    std::string::npos) == emulator.staging;
        },
        5s))
        << slurp(dir / "work" / "wispcfg.json");
    std::this_thread::sleep_for(300ms);
    if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
        writePpm(fs::path(folder) / ("recognised-" + emulator.name + ".ppm"),
                 x.capture(window->window, window->width, window->height), window->width, window->height);
    }

    x.requestClose(window->window);
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value()) << run.output();
    EXPECT_EQ(*status, 0) << run.output();
    EXPECT_NE(slurp(dir / "work" / "wispcfg.json").find("\"dosBoxPath\": \"" + emulator.path + "\""),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorRecognitionTest, ::testing::ValuesIn(emulators()), emulatorName);

} // namespace
} // namespace wisp::e2e
