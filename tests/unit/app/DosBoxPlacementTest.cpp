/*
 * Starts a versus game through WispProject with recording fakes for window and session, and checks
 * where DOSBox's window is told to open and what becomes of Wisp's own. The settings are saved
 * first, because the project opens the same file; onStart then hands over the fakes, startVs
 * begins the game, and dosBoxFinished or onEnd closes the round. Results are read from the fakes
 * and from the files in the temporary folder.
 */
#include "dosbox/DosBoxPlacement.h"
#include "app/WindowSettings.h"
#include "app/WispProject.h"
#include "fakes/ManualClock.h"
#include "fakes/RecordingSession.h"
#include "fakes/RecordingWindow.h"
#include "fakes/ScopedVariable.h"
#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace wisp {
namespace {

namespace fs = std::filesystem;

using test::ScopedVariable;

// Wisp's 1280 by 800 window (with a frame of 4 and a title of 30) on screens of some sizes.
WindowPlace wispAt(int x, int y, ScreenArea usable) {
    // Outer frame, usable screen, inside of the window: 4 + 1280 + 4 = 1288 wide and 30 + 800 + 4
    // = 834 high.
    return {{x, y, 1288, 834}, usable, {x + 4, y + 30, 1280, 800}};
}

// A start hands the placement on: DOSBox 0.74 in its environment, Staging in omf.conf; on
// Windows the place of the window's inside, within a frame like Wisp's.
TEST(DosBoxPlacementTest, AStartPlacesDosBoxBesideTheWindow) {
    // Wisp's frame at x 100 ends at 100 + 1288 = 1388; DOSBox's begins 8 further on, at 1396, with
    // the same top, 50. For the inside, the frame is added: 1396 + 4 = 1400 and 50 + 30 = 80.
    const std::string place = thisSystem() == HostSystem::WINDOWS ? "1400,80" : "1396,50";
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
    // SDL 1.2 takes a window's place from these two variables, so values from the shell that runs
    // the tests must not decide the result.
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
            // Searched for as one string, so the two lines must follow the section's name directly
            // and in this order.
            EXPECT_NE(conf.find("[sdl]\nwindow_position=" + place + "\nwindowresolution=640x480\n"),
                      std::string::npos)
                << conf;
        } else {
            EXPECT_EQ(session.environments[0], std::vector<std::string>{"SDL_VIDEO_WINDOW_POS=" + place});
            EXPECT_EQ(conf.find("windowposition"), std::string::npos) << conf;
        }
        project.dosBoxFinished();
    }
}

// Where DOSBox's window has no room beside Wisp's, Wisp's makes room while the game runs and
// goes back where the player had it when the game ends, unless the player moved it meanwhile;
// where both cannot fit, the panel says so once.
TEST(DosBoxPlacementTest, WispsWindowMakesRoomWhileTheGameRunsAndGoesBackAfterIt) {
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
    {
        WispConf conf(dir.path() / "wispcfg.json");
        conf.setDosboxPath((dir.path() / "dosbox").string());
        conf.setOmfPath(game.string());
        conf.save();
    }
    const WindowPlace players = wispAt(316, 123, {0, 0, 1920, 1080});
    // The pair is centred: two frames of 648 and the gap of 8 take 1304, so Wisp's starts at (1920
    // - 1304) / 2 = 308 and (1080 - 434) / 2 = 323. At the player's size only 316 is free on
    // either side, too little for a frame of 648.
    const ScreenArea shared{308, 323, 648, 434};
    struct Case {
        const char* name;
        ScreenArea usable;
        bool playerMoves;
        std::vector<ScreenArea> framesSet;
        bool noRoomSaid;
    } cases[] = {
        {"the player leaves it", {0, 0, 1920, 1080}, false, {shared, players.frame}, false},
        {"the player moves it", {0, 0, 1920, 1080}, true, {shared}, false},
        {"no room for both", {0, 0, 1200, 1080}, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ManualClock clock;
        test::RecordingWindow window;
        window.windowPlace = players;
        // Only the usable area varies: in a width of 1200 the 1304 for both do not fit even with
        // Wisp's window shrunk, so no frame is set.
        window.windowPlace->usable = c.usable;
        test::RecordingSession session;
        WispProject project(dir.path() / "wispcfg.json", &clock);
        project.setProgramDirectory(WISP_BINARY_DIR);
        project.setDosBoxSearchPath("");
        project.onStart(window, session);
        project.games().startVs();
        const auto& problems = project.games().problems();
        // Counted rather than looked up, so that the line said twice fails too.
        EXPECT_EQ(std::count(problems.begin(), problems.end(), GameSession::noRoomLine),
                  c.noRoomSaid ? 1 : 0);
        if (c.playerMoves) {
            // Changes the place without a call that framesSet would record; the frame is then no
            // longer the shared one, and the game's end must not put it back.
            window.windowPlace->frame.x += 200;
        }
        project.dosBoxFinished();
        EXPECT_EQ(window.framesSet, c.framesSet);
    }

    // Wisp quit while the game runs, its window still the one that made room: the next start
    // opens it at the player's size and place, not at the shared one.
    for (const bool playerMoves : {false, true}) {
        SCOPED_TRACE(playerMoves ? "the player moved it" : "the player left it");
        test::ManualClock clock;
        test::RecordingWindow window;
        window.windowPlace = players;
        window.windowPlacement = WindowPlacement{{320, 153, 1280, 800}, false};
        test::RecordingSession session;
        {
            WispProject project(dir.path() / "wispcfg.json", &clock);
            project.setProgramDirectory(WISP_BINARY_DIR);
            project.setDosBoxSearchPath("");
            project.onStart(window, session);
            project.games().startVs();
            ASSERT_EQ(window.framesSet, std::vector<ScreenArea>{shared});
            if (playerMoves) {
                window.windowPlace->frame.x += 200;
            }
            // The inside is kept in step with the frame by hand: x is 308 + 4 = 312, or 308 + 200
            // + 4 = 512 after the move.
            window.windowPlacement =
                WindowPlacement{{shared.x + (playerMoves ? 204 : 4), shared.y + 30, 640, 400}, false};
            // Comes without dosBoxFinished, so the window has not gone back to the player's frame
            // when its placement is saved.
            project.onEnd();
        }
        ExtraSettings extra(dir.path() / "wispextra.json");
        const WindowPlacement kept = windowStartFrom(extra).saved.value_or(WindowPlacement{});
        // A window left alone is remembered as the player had it, 1280 wide at x 320; a moved one
        // counts as the player's choice and is kept as it stands, 640 wide at x 512.
        EXPECT_EQ(kept.rect.w, playerMoves ? 640 : 1280);
        EXPECT_EQ(kept.rect.x, playerMoves ? shared.x + 204 : 320);
    }
}

} // namespace
} // namespace wisp
