#include "app/DosBoxPlacement.h"
#include "app/WispProject.h"
#include "fakes/ManualClock.h"
#include "fakes/RecordingSession.h"
#include "fakes/RecordingWindow.h"
#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using Position = std::optional<std::pair<int, int>>;

// Sets (with a value) or removes one variable of the environment while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            test::setEnvironment(name, value);
        } else {
            test::unsetEnvironment(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            test::setEnvironment(name_, old_->c_str());
        } else {
            test::unsetEnvironment(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Wisp's 1280 by 800 window (with a frame of 4 and a title of 30) on screens of some sizes.
WindowPlace wispAt(int x, int y, ScreenArea usable) {
    return {{x, y, 1288, 834}, usable};
}

TEST(DosBoxPlacementTest, BesideWispWhereTheScreenHasRoom) {
    const ScreenArea dosbox{0, 0, 648, 434};
    struct Case {
        const char* name;
        WindowPlace wisp;
        Position expected;
    } cases[] = {
        {"right of it", wispAt(0, 0, {0, 0, 2560, 1440}), std::pair{1296, 0}},
        {"left of it when the right has no room", wispAt(1200, 40, {0, 0, 2560, 1440}), std::pair{544, 40}},
        {"a second screen to the right", wispAt(1920, 0, {1920, 0, 2560, 1440}), std::pair{3216, 0}},
        {"a panel at the top: kept below it", wispAt(0, -10, {0, 32, 2560, 1408}), std::pair{1296, 32}},
        {"near the bottom: moved up to fit", wispAt(0, 1200, {0, 0, 2560, 1440}), std::pair{1296, 1006}},
        {"no room on either side", wispAt(300, 0, {0, 0, 1920, 1080}), std::nullopt},
        {"just no room", wispAt(0, 0, {0, 0, 1288 + 8 + 647, 1080}), std::nullopt},
        {"just room", wispAt(0, 0, {0, 0, 1288 + 8 + 648, 1080}), std::pair{1296, 0}},
        {"a screen lower than DOSBox", wispAt(0, 0, {0, 0, 4000, 400}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(positionBeside(c.wisp, dosbox), c.expected);
    }
}

TEST(DosBoxPlacementTest, DOSBoxIsToldThroughItsEnvironmentOrStagingsSettingUnlessThePlayerPlacedIt) {
    const WindowPlace wide = wispAt(0, 0, {0, 0, 2560, 1440});
    struct Case {
        const char* name;
        std::optional<WindowPlace> wisp;
        bool staging;
        PlayerPlacement player;
        std::vector<std::string> environment;
        Position windowPosition;
    } cases[] = {
        {"DOSBox 0.74", wide, false, {}, {"SDL_VIDEO_WINDOW_POS=1296,0"}, std::nullopt},
        {"DOSBox Staging", wide, true, {}, {}, std::pair{1296, 0}},
        {"placed in Wisp's environment", wide, false, {true, false}, {}, std::nullopt},
        {"placed in the player's configuration", wide, true, {false, true}, {}, std::nullopt},
        {"Wisp's window not known", std::nullopt, false, {}, {}, std::nullopt},
        {"no room", wispAt(300, 0, {0, 0, 1920, 1080}), false, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosBoxPlacement placement = placeDosBox(c.wisp, c.staging, c.player);
        EXPECT_EQ(placement.environment, c.environment);
        EXPECT_EQ(placement.windowPosition, c.windowPosition);
    }
}

TEST(DosBoxPlacementTest, ThePlayersOwnPlacementIsFoundInTheEnvironmentAndTheConfigurations) {
    test::TempDir dir;
    test::writeText(dir.file("placed.conf"), "[sdl]\r\nfullscreen=false\r\n  WindowPosition = 10,10\r\n");
    test::writeText(dir.file("plain.conf"), "[sdl]\n# windowposition is not set here\noutput=opengl\n");
    struct Case {
        const char* name;
        const char* variable;
        std::string conf;
        bool userConf;
        bool staging;
        bool inEnvironment;
        bool inConfiguration;
    } cases[] = {
        {"nothing", nullptr, "", false, false, false, false},
        {"SDL_VIDEO_WINDOW_POS", "SDL_VIDEO_WINDOW_POS", "", false, false, true, false},
        {"SDL_VIDEO_CENTERED", "SDL_VIDEO_CENTERED", "", false, false, true, false},
        {"a custom configuration that places it", nullptr, dir.file("placed.conf"), false, false, false,
         true},
        {"a custom configuration that does not", nullptr, dir.file("plain.conf"), false, true, false, false},
        {"an unreadable custom configuration", nullptr, dir.file("gone.conf"), false, true, false, false},
        {"Staging's own user configuration", nullptr, "", true, true, false, true},
        {"DOSBox 0.74's user configuration cannot place it", nullptr, "", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVariable position("SDL_VIDEO_WINDOW_POS", nullptr);
        ScopedVariable centred("SDL_VIDEO_CENTERED", nullptr);
        std::optional<ScopedVariable> variable;
        if (c.variable != nullptr) {
            variable.emplace(c.variable, "1");
        }
        PlayerPlacement player = playerPlacement(c.conf, c.userConf, c.staging);
        EXPECT_EQ(player.inEnvironment, c.inEnvironment);
        EXPECT_EQ(player.inOwnConfiguration, c.inConfiguration);
    }
}

// A start hands the placement on: DOSBox 0.74 in its environment, Staging in omf.conf.
TEST(DosBoxPlacementTest, AStartPlacesDosBoxBesideTheWindow) {
    test::TempDir dir;
    const fs::path game = dir.path() / "game";
    fs::create_directories(game);
    for (const char* name : {"FILE0001.EXE", "SETUP.EXE", "SOUNDCRD.INF"}) {
        test::writeText(game / name, "x");
    }
    writeFileAtomic(game / "SETUP.CFG", OMFConf().buildFile(true));
    test::writeText(dir.path() / "dosbox", "");
    fs::permissions(dir.path() / "dosbox", fs::perms::owner_all);
    test::ScopedWorkingDirectory working(dir.path());
    ScopedVariable noPosition("SDL_VIDEO_WINDOW_POS", nullptr);
    ScopedVariable notCentred("SDL_VIDEO_CENTERED", nullptr);
    for (bool staging : {false, true}) {
        SCOPED_TRACE(staging ? "Staging" : "0.74");
        {
            WispConf conf(dir.path() / "wispcfg.json");
            conf.setDosboxPath((dir.path() / "dosbox").string());
            conf.setOmfPath(game.string());
            conf.setStagingCompat(staging);
            conf.save();
        }
        test::ManualClock clock;
        test::RecordingWindow window;
        window.windowPlace = wispAt(100, 50, {0, 0, 2560, 1440});
        test::RecordingSession session;
        WispProject project(dir.path() / "wispcfg.json", &clock);
        project.setProgramDirectory(WISP_BINARY_DIR);
        project.setDosBoxSearchPath("");
        project.onStart(window, session);
        project.games().startVs();
        ASSERT_EQ(session.environments.size(), 1u);
        const std::string conf = test::readText(dir.path() / "omf.conf");
        if (staging) {
            EXPECT_TRUE(session.environments[0].empty());
            EXPECT_NE(conf.find("[sdl]\nwindowposition=1396,50\n"), std::string::npos) << conf;
        } else {
            EXPECT_EQ(session.environments[0], std::vector<std::string>{"SDL_VIDEO_WINDOW_POS=1396,50"});
            EXPECT_EQ(conf.find("windowposition"), std::string::npos) << conf;
        }
        project.dosBoxFinished();
    }
}

} // namespace
} // namespace wisp
