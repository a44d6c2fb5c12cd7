#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <csignal>

namespace wisp::e2e {
namespace {

using namespace std::chrono_literals;

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        dir = std::filesystem::temp_directory_path() /
              ("wisp-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(dir);
        }
    }
    std::filesystem::path dir;
};

// Started where there is no desktop (over ssh, from a service): it says so and ends at once
// with a failure, having written nothing.
TEST_F(StartupTest, WithoutADesktopItSaysSoAndEnds) {
    ProgramRun run(WISP_EXE, dir, {"DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(run.started());
    auto status = run.waitExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running without a desktop";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(run.output().find("Wisp needs a graphical desktop"), std::string::npos) << run.output();
    EXPECT_FALSE(std::filesystem::exists(dir / "wispcfg.json"));
}

// Started from an empty folder: the window opens, settings are created, and the program
// ends cleanly when asked to, by signal or by the window's close request.
TEST_F(StartupTest, OpensItsWindowAndQuitsCleanly) {
    enum class Ask { SIGTERM_SIGNAL, CLOSE_WINDOW };
    for (Ask ask : {Ask::SIGTERM_SIGNAL, Ask::CLOSE_WINDOW}) {
        SCOPED_TRACE(ask == Ask::SIGTERM_SIGNAL ? "SIGTERM" : "window close");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        XDisplay x;
        ASSERT_NE(x.get(), nullptr);
        // No DOSBox on the search path: a first start with one would take it into the settings.
        std::filesystem::create_directories(dir / "no-programs");
        ProgramRun run(WISP_EXE, dir, {"PATH=" + (dir / "no-programs").string()});
        ASSERT_TRUE(run.started());
        auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
        ASSERT_TRUE(window.has_value()) << run.output();
        EXPECT_EQ(window->width, 640);
        EXPECT_EQ(window->height, 400);
        // Let it settle into its idle loop.
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(run.running()) << run.output();

        if (ask == Ask::SIGTERM_SIGNAL) {
            run.signal(SIGTERM);
        } else {
            x.requestClose(window->window);
        }
        auto status = run.waitExit(20s);
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, 0) << run.output();
        EXPECT_NE(run.output().find("Starting Wisp"), std::string::npos) << run.output();
        EXPECT_EQ(slurp(dir / "wispcfg.json"), "{}\n");
        // Nothing half-written is left behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "wispcfg.json.tmp"));
    }
}

} // namespace
} // namespace wisp::e2e
