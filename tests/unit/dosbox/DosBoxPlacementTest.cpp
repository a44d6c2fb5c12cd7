/*
 * Checks where DOSBox's window goes in relation to Wisp's, in screen pixels. positionBeside looks
 * for free room at the right, then at the left; shareDesktop shrinks Wisp's window when neither
 * side has any. placeDosBox combines the two and passes the place on as an environment variable or
 * a setting, depending on the emulator. It stays out of the way when playerPlacement has found a
 * placement of the player's own.
 */
#include "dosbox/DosBoxPlacement.h"
#include "fakes/ScopedVariable.h"
#include "fakes/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using Position = std::optional<std::pair<int, int>>;

using test::ScopedVariable;

// Wisp's 1280 by 800 window (with a frame of 4 and a title of 30) on screens of some sizes.
WindowPlace wispAt(int x, int y, ScreenArea usable) {
    // The frame adds 4 + 4 to the width and 30 + 4 to the height, giving 1288 by 834; the picture
    // starts at 4, 30 inside it.
    return {{x, y, 1288, 834}, usable, {x + 4, y + 30, 1280, 800}};
}

const EmulatorProfile& classic = emulatorProfile(EmulatorFamily::CLASSIC, HostSystem::LINUX);
const EmulatorProfile& staging = emulatorProfile(EmulatorFamily::STAGING, HostSystem::LINUX);
const EmulatorProfile& windowsClassic = emulatorProfile(EmulatorFamily::CLASSIC, HostSystem::WINDOWS);
const EmulatorProfile& windowsStaging = emulatorProfile(EmulatorFamily::STAGING, HostSystem::WINDOWS);

TEST(DosBoxPlacementTest, BesideWispWhereTheScreenHasRoom) {
    // A picture of 640 by 400 in the same kind of frame. With a gap of 8, the place at the right
    // of a window at 0 is 0 + 1288 + 8 = 1296; at the left of one at 1200 it is 1200 - 8 - 648 =
    // 544.
    const ScreenArea dosbox{0, 0, 648, 434};
    struct Case {
        const char* name;
        WindowPlace wisp;
        // No value means that DOSBox fits on neither side or is higher than the usable area. The
        // top follows Wisp's but is kept inside that area: on a screen 1440 high it is at most
        // 1440 - 434 = 1006.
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
        // Empty when Wisp's window is not known; DOSBox is then told nothing, and noRoom stays
        // false, since no lack of room was found.
        std::optional<WindowPlace> wisp;
        const EmulatorProfile& emulator;
        PlayerPlacement player;
        // Used for DOSBox 0.74, while Staging gets windowPosition instead; a case never expects
        // both. On Windows either one names the drawable area, hence 1296 + 4 and 0 + 30.
        std::vector<std::string> environment;
        Position windowPosition;
        // Set only when Wisp's own window has to shrink and move; otherwise it is to stay as it
        // is.
        std::optional<ScreenArea> wispFrame;
        // True only when even the smallest pair does not fit: 648 + 8 + 648 = 1304 is wider than a
        // screen of 1200.
        bool noRoom;
    } cases[] = {
        {"DOSBox 0.74",
         wide,
         classic,
         {},
         {"SDL_VIDEO_WINDOW_POS=1296,0"},
         std::nullopt,
         std::nullopt,
         false},
        {"DOSBox Staging", wide, staging, {}, {}, std::pair{1296, 0}, std::nullopt, false},
        // Its drawable area, inside a frame like Wisp's (a border of 4, a title of 30).
        {"DOSBox 0.74 on Windows",
         wide,
         windowsClassic,
         {},
         {"SDL_VIDEO_WINDOW_POS=1300,30"},
         std::nullopt,
         std::nullopt,
         false},
        {"DOSBox Staging on Windows", wide, windowsStaging, {}, {}, std::pair{1300, 30}, std::nullopt, false},
        {"Staging on Windows beside Wisp's window shrunk",
         WindowPlace{{0, 0, 1288, 834}, {0, 0, 1366, 728}, {4, 30, 1280, 800}},
         windowsStaging,
         {},
         {},
         std::pair{687 + 4, 107 + 30},
         ScreenArea{31, 107, 648, 434},
         false},
        {"placed in Wisp's environment", wide, classic, {true, false}, {}, std::nullopt, std::nullopt, false},
        {"placed in the player's configuration",
         wide,
         staging,
         {false, true},
         {},
         std::nullopt,
         std::nullopt,
         false},
        {"Wisp's window not known (or in full screen)",
         std::nullopt,
         classic,
         {},
         {},
         std::nullopt,
         std::nullopt,
         false},
        // 648 + 8 + 648 wide, centred on the screen, both tops level.
        {"no room beside: Wisp's window shrinks",
         wispAt(300, 0, {0, 0, 1920, 1080}),
         classic,
         {},
         {"SDL_VIDEO_WINDOW_POS=964,323"},
         std::nullopt,
         ScreenArea{308, 323, 648, 434},
         false},
        {"no room for both at all",
         wispAt(0, 0, {0, 0, 1200, 1080}),
         staging,
         {},
         {},
         std::nullopt,
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosBoxPlacement placement = placeDosBox(c.wisp, c.emulator, c.player);
        EXPECT_EQ(placement.environment, c.environment);
        EXPECT_EQ(placement.windowPosition, c.windowPosition);
        EXPECT_EQ(placement.wispFrame, c.wispFrame);
        EXPECT_EQ(placement.noRoom, c.noRoom);
    }
}

TEST(DosBoxPlacementTest, ThePlayersOwnPlacementIsFoundInTheEnvironmentAndTheConfigurations) {
    test::TempDir dir;
    // Windows line ends, indentation, capitals and blanks round the equals sign must not hide the
    // setting.
    test::writeText(dir.file("placed.conf"), "[sdl]\r\nfullscreen=false\r\n  WindowPosition = 10,10\r\n");
    // The word stands in a comment line, so it must not count as a placement.
    test::writeText(dir.file("plain.conf"), "[sdl]\n# windowposition is not set here\noutput=opengl\n");
    test::writeText(dir.file("staging.conf"), "[sdl]\nwindow_position = 0,0\n");
    // Full screen counts as the player's own placement too, as there is no window left to put
    // beside Wisp's.
    test::writeText(dir.file("fullscreen.conf"), "[sdl]\nfullscreen = true\n");
    // Neither line counts: the first asks for a window, and the second only begins like
    // window_position.
    test::writeText(dir.file("window.conf"), "[sdl]\nfullscreen=false\nwindow_positions_are_not_a_setting\n");
    struct Case {
        const char* name;
        const char* variable;
        std::string conf;
        // With no custom file named, this alone counts as a placement for Staging but not for
        // DOSBox 0.74.
        bool userConf;
        const EmulatorProfile& emulator;
        bool inEnvironment;
        bool inConfiguration;
    } cases[] = {
        {"nothing", nullptr, "", false, classic, false, false},
        {"SDL_VIDEO_WINDOW_POS", "SDL_VIDEO_WINDOW_POS", "", false, classic, true, false},
        {"SDL_VIDEO_CENTERED", "SDL_VIDEO_CENTERED", "", false, classic, true, false},
        {"a custom configuration that places it", nullptr, dir.file("placed.conf"), false, classic, false,
         true},
        {"one that places it in Staging's words", nullptr, dir.file("staging.conf"), false, classic, false,
         true},
        {"one that opens DOSBox in full screen", nullptr, dir.file("fullscreen.conf"), false, staging, false,
         true},
        {"a window and a name that only starts the same", nullptr, dir.file("window.conf"), false, staging,
         false, false},
        {"a custom configuration that does not", nullptr, dir.file("plain.conf"), false, staging, false,
         false},
        {"an unreadable custom configuration", nullptr, dir.file("gone.conf"), false, staging, false, false},
        {"Staging's own user configuration", nullptr, "", true, staging, false, true},
        {"DOSBox 0.74's user configuration cannot place it", nullptr, "", true, classic, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are cleared for each case, so that the tester's own desktop settings
        // cannot change the result.
        ScopedVariable position("SDL_VIDEO_WINDOW_POS", nullptr);
        ScopedVariable centred("SDL_VIDEO_CENTERED", nullptr);
        // Filled for some cases only. Declared last, it is destroyed first, before the two above
        // put back what they found.
        std::optional<ScopedVariable> variable;
        if (c.variable != nullptr) {
            // Being set is what counts: "1" is no position, yet it is taken as a placement.
            variable.emplace(c.variable, "1");
        }
        PlayerPlacement player = playerPlacement(c.conf, c.userConf, c.emulator);
        EXPECT_EQ(player.inEnvironment, c.inEnvironment);
        EXPECT_EQ(player.inOwnConfiguration, c.inConfiguration);
    }
}

// Where no side has room, Wisp's window takes the largest whole multiple of its picture with
// which DOSBox's fits beside it, the two centred together; the desktops of the players.
TEST(DosBoxPlacementTest, WispsWindowShrinksToTheScaleThatFitsBesideDosBox) {
    struct Case {
        const char* name;
        WindowPlace wisp;
        // Decides the height of the pair. Staging's window is expected to be 514 high, so on a
        // screen of 1080 the tops lie at (1080 - 514) / 2 = 283, against (1080 - 434) / 2 = 323
        // for DOSBox 0.74.
        const EmulatorProfile& emulator;
        // On 1920 the double picture needs 1288 + 8 + 648 = 1944 and does not fit, so the single
        // one is taken: 1304 wide, starting at (1920 - 1304) / 2 = 308, with DOSBox at 308 + 648 +
        // 8 = 964. On 3000 the double one fits. Without a known frame the borders count as 0.
        std::optional<SharedDesktop> expected;
    } cases[] = {
        {"1920 by 1080, DOSBox 0.74", wispAt(316, 123, {0, 0, 1920, 1080}), classic,
         SharedDesktop{{308, 323, 648, 434}, {964, 323}}},
        {"1920 by 1080, Staging", wispAt(316, 123, {0, 0, 1920, 1080}), staging,
         SharedDesktop{{308, 283, 648, 434}, {964, 283}}},
        {"1366 by 768 with a panel",
         {{0, 0, 1288, 834}, {0, 24, 1366, 744}, {4, 30, 1280, 800}},
         staging,
         SharedDesktop{{31, 139, 648, 434}, {687, 139}}},
        {"3000 wide: twice the picture", wispAt(0, 0, {0, 0, 3000, 1200}), classic,
         SharedDesktop{{528, 183, 1288, 834}, {1824, 183}}},
        {"never larger than the player made it",
         {{0, 0, 1288, 834}, {0, 0, 1300, 1200}, {4, 30, 1280, 800}},
         classic,
         std::nullopt},
        {"no frame known",
         {{0, 0, 1280, 800}, {0, 0, 1366, 768}, {}},
         classic,
         SharedDesktop{{35, 167, 640, 400}, {683, 167}}},
        {"too narrow for both", wispAt(0, 0, {0, 0, 1300, 1080}), classic, std::nullopt},
        {"too low for DOSBox", wispAt(0, 0, {0, 0, 4000, 460}), staging, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 640 by 400 is the picture at scale one, of which the window takes whole multiples.
        const auto shared = shareDesktop(c.wisp, expectedDosBoxWindow(c.emulator), 640, 400);
        // Both sides must agree before the values are compared, so a filled `shared` below implies
        // a filled c.expected.
        ASSERT_EQ(shared.has_value(), c.expected.has_value());
        if (shared) {
            EXPECT_EQ(shared->frame, c.expected->frame);
            EXPECT_EQ(shared->beside, c.expected->beside);
            // Side by side, each inside the usable part of the screen.
            const ScreenArea dosbox = expectedDosBoxWindow(c.emulator);
            // The checks from here on hold for any result and do not rest on the numbers in the
            // table, so they also catch a wrong expected value.
            EXPECT_LE(shared->frame.x + shared->frame.width, shared->beside.first);
            EXPECT_LE(shared->beside.first + dosbox.width, c.wisp.usable.x + c.wisp.usable.width);
            EXPECT_GE(shared->frame.x, c.wisp.usable.x);
            EXPECT_GE(shared->frame.y, c.wisp.usable.y);
            EXPECT_LE(shared->beside.second + dosbox.height, c.wisp.usable.y + c.wisp.usable.height);
        }
    }
}

} // namespace
} // namespace wisp
