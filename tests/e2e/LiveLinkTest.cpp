//
// The whole live link against the stand-in game in live mode under each real emulator:
// the program finds the emulated memory by itself, follows the game's screens and writes
// names, colours, enhancements and training resets where the game keeps them.

#include "StandinGame.h"
#include "WindowShot.h"

#include "gamedata/PCXImage.h"
#include "platform/Log.h"
#include "platform/linux/XKeyWatch.h"
#include "settings/WispConf.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace wisp::e2e {
namespace {

// The emulator's window (see isEmulatorWindow).
Window findDosBoxWindow(Display* display) {
    return findEmulatorWindow(display, DefaultRootWindow(display));
}

// Gives DOSBox's window the pointer and the input focus (no window manager under Xvfb), then
// presses and releases `keysym` through XTest, with `modifier` held around it when given.
bool pressInDosBox(KeySym keysym, KeySym modifier = NoSymbol) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    Window window = findDosBoxWindow(display);
    if (window != 0) {
        XWarpPointer(display, None, window, 0, 0, 0, 0, 10, 10);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        KeyCode code = XKeysymToKeycode(display, keysym);
        KeyCode held = modifier != NoSymbol ? XKeysymToKeycode(display, modifier) : 0;
        if (held != 0) {
            XTestFakeKeyEvent(display, held, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, code, True, held != 0 ? 30 : CurrentTime);
        XTestFakeKeyEvent(display, code, False, 30);
        if (held != 0) {
            XTestFakeKeyEvent(display, held, False, 30);
        }
        XSync(display, False);
    }
    XCloseDisplay(display);
    return window != 0;
}

// The screen's size as DOSBox Staging logs sizes: "1024x768".
std::string screenSize() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return "?";
    }
    std::string size = std::to_string(DisplayWidth(display, DefaultScreen(display))) + "x" +
                       std::to_string(DisplayHeight(display, DefaultScreen(display)));
    XCloseDisplay(display);
    return size;
}

// Whether another client holds the keyboard grabbed (DOSBox does in full screen): a grab of
// our own is then refused.
bool keyboardGrabbedByAnother() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int result =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
    }
    XCloseDisplay(display);
    return result == AlreadyGrabbed;
}

// The keyboard controller's bytes the stand-in logged (RAWKEYS.TXT), in order.
std::vector<uint8_t> rawKeyBytes(const fs::path& file) {
    std::vector<uint8_t> bytes;
    for (const std::string& line : lines(test::readText(file))) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(line.substr(0, 2), nullptr, 16)));
    }
    return bytes;
}

// The 48 palette bytes a colour ramp writes at byte offset `start` of both palettes; entries
// 0 and 48 (offsets 0 and 144) keep their first entry.
void expectRamp(const std::string& vs, size_t paletteAt, size_t start, std::array<uint8_t, 3> rgb) {
    auto ramp = generateFlatColor(rgb[0], rgb[1], rgb[2]);
    size_t first = (start == 0 || start == 144) ? 3 : 0;
    for (size_t i = first; i < 48; ++i) {
        EXPECT_EQ(uint8_t(vs[paletteAt + start + i]), ramp[i]) << "offset " << start + i;
    }
}

// The stand-in's own pattern (see dosgame.asm): palette byte i = i & 0x3F, selectpalette
// byte i = 0x3F - (i & 0x3F).
void expectUntouched(const std::string& vs, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        EXPECT_EQ(uint8_t(vs[58 + i]), i & 0x3F) << "palette byte " << i;
        EXPECT_EQ(uint8_t(vs[346 + i]), 0x3F - (i & 0x3F)) << "selectpalette byte " << i;
    }
}

// Starts the game the way a player does: down to the item of the play tab, then Enter.
std::function<void(WispProject&)> fromMenu(int item) {
    return [item](WispProject& project) {
        const InputBinding down{ControlType::KEY, -1, 274, "Down", -1, 0};
        const InputBinding enter{ControlType::KEY, -1, 13, "Return", -1, 0};
        for (int i = 0; i < item; ++i) {
            project.handleInput(down, false);
        }
        project.handleInput(enter, false);
    };
}
const auto versusFromMenu = fromMenu(0);
const auto trainingFromMenu = fromMenu(1);

class LiveLinkTest : public StandinGameFixture {};

TEST_P(LiveLinkTest, VersusScreenGetsPlayerOnesNameAndColoursAndBothEnhancements) {
    start(versusFromMenu, [](WispConf& conf) {
        conf.setP1Name("HOSTPILOT");
        conf.setP2Name(""); // no name: the game keeps its own pilot and colours
        conf.p1Colors() = {"FF0000", "00FF00", "0000FF"};
        conf.setEnhancement(3);
    });
    ASSERT_TRUE(waitForPhase('S'));
    EmulatedMemory mem = locate();
    stepTo('V');
    // vsScreenStarted runs on the first frame that sees the versus magic.
    ASSERT_TRUE(runUntil([&] {
        auto name = mem.bytes(0x1E0000 + 4, 18);
        return std::string(name.begin(), name.end()) == std::string("HOSTPILOT") + std::string(9, '\0');
    })) << "the program did not write player 1's name";
    // A second more: at least one duringVs rewrite (every 60 frames) happens meanwhile.
    runFor(1500ms);
    stepTo('M');

    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 18), std::string("HOSTPILOT") + std::string(9, '\0'));
    EXPECT_EQ(vs.substr(18, 18), std::string("GAMEPILOT2") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(36, 22), std::string(22, '\3'));
    for (size_t paletteAt : {size_t(58), size_t(346)}) {
        expectRamp(vs, paletteAt, 96, {255, 0, 0}); // colour 0: entries 32-47
        expectRamp(vs, paletteAt, 48, {0, 255, 0}); // colour 1: entries 16-31
        expectRamp(vs, paletteAt, 0, {0, 0, 255});  // colour 2: entries 1-15
    }
    expectUntouched(vs, 0, 3);     // entry 0 is left alone
    expectUntouched(vs, 144, 288); // player 2 has no name: the game's colours stay
    // Player 2's selection stays; nobody pressed "down".
    EXPECT_EQ(vs[634], 5);
    EXPECT_EQ(vs[635], 5);
}

TEST_P(LiveLinkTest, TrainingF2PutsBothFightersAtTheCentreWithFullHealth) {
    start(trainingFromMenu);
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return !lastLine(game / "RESETS.TXT").empty(); }));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));

    // F2 is the default resetCenter binding; the program sees it through its desktop-wide
    // key watch while DOSBox has the focus.
    ASSERT_TRUE(pressInDosBox(XK_F2)) << "DOSBox's window was not found";
    const std::string centre = "00006E00 0000BE00 00000000 0B 00FA 00FA "
                               "0000D200 0000BE00 00000000 0B 012C 012C";
    ASSERT_TRUE(runUntil([&] { return withoutTicks(lastLine(game / "RESETS.TXT")) == centre; }))
        << test::readText(game / "RESETS.TXT");

    // The reset writes field by field: lines in between may show half a reset, but the game
    // kept running (the stand-in still reads keys) and ends on Escape.
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// Swap Sides (F9, its default key) and then F2: player 1 stands at player 2's centre place and
// player 2 at player 1's, at the same height and with full health.
TEST_P(LiveLinkTest, TrainingF9ThenF2PutsEachFighterAtTheOthersCentrePlace) {
    start(trainingFromMenu);
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return !lastLine(game / "RESETS.TXT").empty(); }));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));

    const uint32_t swapped = 1U << static_cast<unsigned>(TrainingAction::SWAP_SIDES);
    ASSERT_TRUE(pressInDosBox(XK_F9)) << "DOSBox's window was not found";
    ASSERT_TRUE(runUntil([&] { return (project->gameLink().status().trainingOn & swapped) != 0; }));
    ASSERT_TRUE(pressInDosBox(XK_F2));
    const std::string swappedCentre = "0000D200 0000BE00 00000000 0B 00FA 00FA "
                                      "00006E00 0000BE00 00000000 0B 012C 012C";
    ASSERT_TRUE(runUntil([&] { return withoutTicks(lastLine(game / "RESETS.TXT")) == swappedCentre; }))
        << test::readText(game / "RESETS.TXT");
    saveWindowShot(*window, "training-swapped");

    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// A name from an older settings file, with letters the game's DOS font cannot draw, reaches
// the game's record as the printable ASCII the game can show, cut to the record's 18 bytes.
TEST_P(LiveLinkTest, ANameWithLettersOutsideAsciiReachesTheGameInItsPlainForm) {
    start(versusFromMenu, [](WispConf& conf) {
        conf.setP1Name("J\xC3\xBCrgen Gr\xC3\xB6\xC3\x9F"
                       "e-M\xC3\xBCller");
        conf.setP2Name("");
    });
    ASSERT_TRUE(waitForPhase('S'));
    EmulatedMemory mem = locate();
    stepTo('V');
    const std::string expected = "Jurgen Grosse-Mull"; // 18 bytes: no room for a terminator
    ASSERT_TRUE(runUntil([&] {
        auto name = mem.bytes(0x1E0000 + 4, 18);
        return std::string(name.begin(), name.end()) == expected;
    })) << "the program did not write player 1's name";
    stepTo('M');
    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 18), expected);
    EXPECT_EQ(vs.substr(18, 18), std::string("GAMEPILOT2") + std::string(8, '\0'));
}

// Many players play in full screen, where DOSBox grabs the keyboard: the desktop key watch
// still sees the training keys.
TEST_P(LiveLinkTest, TrainingF2WorksWhileDosBoxIsFullScreen) {
    start(trainingFromMenu);
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return !lastLine(game / "RESETS.TXT").empty(); }));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));

    ASSERT_TRUE(pressInDosBox(XK_Return, XK_Alt_L)) << "DOSBox's window was not found";
    // Classic DOSBox (SDL 1.2) grabs the keyboard in full screen. DOSBox Staging (SDL2) grabs
    // nothing and, with no window manager to ask, leaves its window as it was: its own log
    // tells that it now draws for the whole screen.
    const std::string wholeScreen = "scaled to " + screenSize() + " pixels";
    ASSERT_TRUE(runUntil([&] {
        return emulator.staging
                   ? test::readText(logFilePath().parent_path() / dosboxOutputFileName).find(wholeScreen) !=
                         std::string::npos
                   : keyboardGrabbedByAnother();
    })) << "DOSBox did not go full screen";
    ASSERT_TRUE(pressInDosBox(XK_F2));
    const std::string centre = "00006E00 0000BE00 00000000 0B 00FA 00FA "
                               "0000D200 0000BE00 00000000 0B 012C 012C";
    ASSERT_TRUE(runUntil([&] { return withoutTicks(lastLine(game / "RESETS.TXT")) == centre; }))
        << test::readText(game / "RESETS.TXT");
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

const InputBinding kPadPunch{ControlType::HAT, 0, 0, "Joy 0 Hat 0 2", 0, 2};

// Six punches on the pad recorded for the dummy, the recording stopped while the pad is still
// held: played back, every press of the dummy's punch (player 2's Tab) is followed by
// its release; no key stays down in the game.
TEST_P(LiveLinkTest, ARecordingStoppedWhileThePadIsHeldPlaysBackWithEveryRelease) {
    start(trainingFromMenu, [&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setPunch(kPadPunch);
    });
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));

    ASSERT_TRUE(pressInDosBox(XK_F4)) << "DOSBox's window was not found";
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().recording; }));
    for (int punch = 0; punch < 6; ++punch) {
        project->handleInput(kPadPunch, false);
        runFor(120ms);
        if (punch < 5) {
            project->handleInput(kPadPunch, true);
            runFor(150ms);
        }
    }
    ASSERT_TRUE(pressInDosBox(XK_F4));
    ASSERT_TRUE(runUntil([&] { return !project->gameLink().status().recording; }));
    runFor(100ms);
    project->handleInput(kPadPunch, true);
    // Six presses and six releases: the last one added when the recording stopped.
    EXPECT_EQ(project->gameLink().status().recordedInputs, 12u);

    ASSERT_TRUE(pressInDosBox(XK_F5));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().playing; }));
    ASSERT_TRUE(runUntil([&] { return !project->gameLink().status().playing; }));
    auto tabBytes = [&] {
        std::vector<uint8_t> tab;
        for (uint8_t b : rawKeyBytes(game / "RAWKEYS.TXT")) {
            if ((b & 0x7F) == 0x0F) {
                tab.push_back(b);
            }
        }
        return tab;
    };
    // Live while recording, then played back: 12 presses, each followed by its release.
    ASSERT_TRUE(runUntil([&] { return tabBytes().size() >= 24; })) << test::readText(game / "RAWKEYS.TXT");
    runFor(300ms);
    std::vector<uint8_t> tab = tabBytes();
    ASSERT_EQ(tab.size(), 24u) << test::readText(game / "RAWKEYS.TXT");
    for (size_t i = 0; i < tab.size(); ++i) {
        EXPECT_EQ(tab[i], i % 2 == 0 ? 0x0F : 0x8F) << "byte " << i;
    }
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// DOSBox ending in the middle of a playback ends it: nothing more is sent, to whichever window
// has the focus by then.
TEST_P(LiveLinkTest, NoKeyIsSentOnceDosBoxEndsDuringAPlayback) {
    start(trainingFromMenu, [&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setPunch(kPadPunch);
    });
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));
    ASSERT_TRUE(pressInDosBox(XK_F4)) << "DOSBox's window was not found";
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().recording; }));
    for (int punch = 0; punch < 8; ++punch) {
        project->handleInput(kPadPunch, false);
        runFor(100ms);
        project->handleInput(kPadPunch, true);
        runFor(300ms);
    }
    ASSERT_TRUE(pressInDosBox(XK_F4));
    ASSERT_TRUE(runUntil([&] { return !project->gameLink().status().recording; }));

    auto keyLines = [&] { return lines(test::readText(game / "KEYS.TXT")).size(); };
    size_t live = keyLines();
    ASSERT_TRUE(pressInDosBox(XK_F5));
    ASSERT_TRUE(runUntil([&] { return keyLines() > live; })) << "the playback did not begin";

    XKeyWatch listener; // another X client, listening desktop-wide from now on
    ASSERT_TRUE(listener.problems().empty());
    ::kill(dosboxPid, SIGKILL);
    ASSERT_TRUE(waitForDosBoxEnd());
    EXPECT_FALSE(project->gameLink().status().playing);
    EXPECT_FALSE(project->gameLink().dummyActive());
    // The recording would have gone on for about three seconds more.
    runFor(3500ms);
    for (const WatchedKey& key : listener.takeKeys()) {
        EXPECT_TRUE(key.up) << "key " << key.sdlKey << " pressed after DOSBox ended";
    }
}

// Player 1 on a pad records moves for the dummy; played back, they reach the game as player
// 2's keys, in the recorded order and at the recorded distances. Record (F4) and playback
// (F5) are pressed on the keyboard while DOSBox has the focus.
TEST_P(LiveLinkTest, RecordedDummyMovesArePlayedBackAsPlayerTwosKeys) {
    const InputBinding padUp{ControlType::HAT, 0, 0, "Joy 0 Hat 0 1", 0, 1};
    const InputBinding padLeft{ControlType::HAT, 0, 0, "Joy 0 Hat 0 8", 0, 8};
    start(trainingFromMenu, [&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setUp(padUp);
        conf.p1Config().setLeft(padLeft);
    });
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));

    auto tap = [&](const InputBinding& pad) {
        project->handleInput(pad, false);
        runFor(100ms);
        project->handleInput(pad, true);
    };
    ASSERT_TRUE(pressInDosBox(XK_F4)) << "DOSBox's window was not found";
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().recording; }));
    tap(padUp); // the dummy's up is player 2's W
    runFor(500ms);
    tap(padLeft); // player 2's A
    runFor(500ms);
    tap(padUp);
    runFor(300ms);
    ASSERT_TRUE(pressInDosBox(XK_F4));
    ASSERT_TRUE(runUntil([&] { return !project->gameLink().status().recording; }));
    EXPECT_EQ(project->gameLink().status().recordedInputs, 6u);
    saveWindowShot(*window, "training-recorded");

    auto keyLines = [&] { return lines(test::readText(game / "KEYS.TXT")); };
    ASSERT_TRUE(runUntil([&] { return keyLines().size() == 3; })) << test::readText(game / "KEYS.TXT");
    ASSERT_TRUE(pressInDosBox(XK_F5));
    ASSERT_TRUE(runUntil([&] { return keyLines().size() == 6; })) << test::readText(game / "KEYS.TXT");
    runFor(200ms);
    saveWindowShot(*window, "training-played-back");
    EXPECT_FALSE(project->gameLink().status().playing);

    // "SSCC TTTTTTTT P": scan code and character, BIOS tick (about 55 ms), screen.
    std::vector<std::string> keys = keyLines();
    ASSERT_EQ(keys.size(), 6u);
    auto tick = [&](size_t i) { return std::stol(keys[i].substr(5, 8), nullptr, 16); };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(keys[i].substr(0, 4), i % 3 == 1 ? "1E61" : "1177"); // w, a, w
        EXPECT_EQ(keys[i].back(), 'M');
    }
    for (size_t i = 1; i < 3; ++i) {
        // Each played-back gap matches the recorded one within two ticks.
        long recorded = tick(i) - tick(i - 1);
        long played = tick(i + 3) - tick(i + 2);
        EXPECT_NEAR(played, recorded, 2) << "gap " << i;
    }
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// Two slots recorded from a pad, the program closed and started again in the same folder: slot
// 2, read back from its file, reaches the game as player 2's keys, in order and at the
// recorded distances.
TEST_P(LiveLinkTest, SlotsKeptInFilesPlayBackAfterTheProgramStartsAgain) {
    const InputBinding padUp{ControlType::HAT, 0, 0, "Joy 0 Hat 0 1", 0, 1};
    const InputBinding padLeft{ControlType::HAT, 0, 0, "Joy 0 Hat 0 8", 0, 8};
    auto configure = [&](WispConf& conf) {
        conf.setJoyEnabled(true);
        conf.p1Config().setUp(padUp);
        conf.p1Config().setLeft(padLeft);
    };
    auto toMatch = [&] {
        ASSERT_TRUE(waitForPhase('S'));
        stepTo('V');
        stepTo('M');
        ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));
    };
    auto tap = [&](const InputBinding& pad) {
        project->handleInput(pad, false);
        runFor(100ms);
        project->handleInput(pad, true);
    };
    auto record = [&](const std::function<void()>& moves) {
        ASSERT_TRUE(pressInDosBox(XK_F4)) << "DOSBox's window was not found";
        ASSERT_TRUE(runUntil([&] { return project->gameLink().status().recording; }));
        moves();
        ASSERT_TRUE(pressInDosBox(XK_F4));
        ASSERT_TRUE(runUntil([&] { return !project->gameLink().status().recording; }));
    };
    start(trainingFromMenu, configure);
    toMatch();
    record([&] { // slot 1: up, up
        tap(padUp);
        runFor(300ms);
        tap(padUp);
        runFor(200ms);
    });
    ASSERT_TRUE(pressInDosBox(XK_F6));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().currentSlot == 1; }));
    record([&] { // slot 2: left, up, left
        tap(padLeft);
        runFor(400ms);
        tap(padUp);
        runFor(800ms);
        tap(padLeft);
        runFor(200ms);
    });
    const fs::path slot2 = tmp / "work" / "training" / "slot-2";
    ASSERT_TRUE(fs::exists(tmp / "work" / "training" / "slot-1"));
    ASSERT_TRUE(fs::exists(slot2));
    std::vector<std::string> saved = lines(test::readText(slot2));
    ASSERT_EQ(saved.size(), 7u) << test::readText(slot2);
    EXPECT_EQ(saved[0], "wisp-dummy-slot 1");
    std::vector<long> pressedAt;
    for (const std::string& line : saved) {
        if (line.rfind("press ", 0) == 0) {
            pressedAt.push_back(std::stol(line.substr(line.rfind(' ') + 1)));
        }
    }
    ASSERT_EQ(pressedAt.size(), 3u);
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());

    // Closed and started again.
    project.reset();
    window->destroy();
    window.reset();
    step('S');
    size_t before = lines(test::readText(game / "KEYS.TXT")).size();
    start(trainingFromMenu, configure);
    toMatch();
    EXPECT_EQ(project->gameLink().status().filledSlots, 0b11);
    EXPECT_EQ(project->gameLink().status().slotProblem, "");
    ASSERT_TRUE(pressInDosBox(XK_F6));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().currentSlot == 1; }));
    ASSERT_TRUE(pressInDosBox(XK_F5));
    auto played = [&] {
        std::vector<std::string> all = lines(test::readText(game / "KEYS.TXT"));
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())),
                                        all.end());
    };
    ASSERT_TRUE(runUntil([&] { return played().size() >= 3; })) << test::readText(game / "KEYS.TXT");
    runFor(300ms);
    saveWindowShot(*window, "training-slots");
    std::vector<std::string> keys = played();
    ASSERT_EQ(keys.size(), 3u) << test::readText(game / "KEYS.TXT");
    const char* expected[] = {"1E61", "1177", "1E61"}; // a, w, a: player 2's left, up, left
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].substr(0, 4), expected[i]) << keys[i];
    }
    // "SSCC TTTTTTTT P": BIOS ticks of about 55 ms.
    auto tick = [&](size_t i) { return std::stol(keys[i].substr(5, 8), nullptr, 16); };
    for (size_t i = 1; i < 3; ++i) {
        double recordedTicks = double(pressedAt[i] - pressedAt[i - 1]) / 54.925;
        EXPECT_NEAR(double(tick(i) - tick(i - 1)), recordedTicks, 2.0) << "gap " << i;
    }
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// With health kept full (F8), a fighter hit and stunned gets its health back only once the
// stun has been 0 for half a second.
TEST_P(LiveLinkTest, HealthComesBackHalfASecondAfterTheStunEnds) {
    start(trainingFromMenu);
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    stepTo('M');
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));
    EmulatedMemory memory = locate();
    const uint64_t pilot1 = memory.u32(0x1F7978);
    const uint64_t stun1 = 0x215038 + 0x88;
    ASSERT_EQ(memory.u16(pilot1 + 0x10A), 250);

    // Player 1 hit: health down, stunned.
    memory.put(stun1, {40, 0, 0, 0});
    memory.put16(pilot1 + 0x108, 90);
    ASSERT_TRUE(pressInDosBox(XK_F8)) << "DOSBox's window was not found";
    ASSERT_TRUE(runUntil([&] { return project->gameLink().status().keepHealth; }));
    runFor(1500ms);
    EXPECT_EQ(memory.u16(pilot1 + 0x108), 90) << "still stunned";

    memory.put(stun1, {0, 0, 0, 0});
    auto stunOver = SteadyClock::now();
    ASSERT_TRUE(runUntil([&] { return memory.u16(pilot1 + 0x108) == 250; }));
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - stunOver).count();
    note("health back after the stun ended", long(after));
    // Half a second counted in whole milliseconds by the program and by this test.
    EXPECT_GE(after, 498);
    EXPECT_LT(after, 2000);
    // Player 2 is still stunned (the stand-in sets its stun to 4321): its health waits.
    const uint64_t pilot2 = memory.u32(0x1F797C);
    EXPECT_EQ(memory.u16(pilot2 + 0x108), 41);
    memory.put(0x220038 + 0x88, {0, 0, 0, 0});
    EXPECT_TRUE(runUntil([&] { return memory.u16(pilot2 + 0x108) == 300; }));
    saveWindowShot(*window, "training-health");
    step('E');
    ASSERT_TRUE(waitForDosBoxEnd());
}

// A DOSBox that stops (the player may have paused it; here SIGSTOP) is not responding once its
// machine's clock has stood still for ten seconds; the panel says so until it goes on. Stopped
// again, Enter in Wisp's window ends it, and its end is no failure.
TEST_P(LiveLinkTest, AStoppedDosBoxIsNotRespondingUntilItGoesOnAndEnterEndsIt) {
    start(trainingFromMenu);
    ASSERT_TRUE(waitForPhase('S'));
    ASSERT_TRUE(runUntil([&] { return project->gameLink().located(); }));
    auto notResponding = [&] { return project->gameState().status().link == LinkState::NOT_RESPONDING; };
    runFor(1s);
    EXPECT_FALSE(notResponding());

    ASSERT_EQ(::kill(dosboxPid, SIGSTOP), 0);
    const auto stopped = SteadyClock::now();
    ASSERT_TRUE(runUntil(notResponding));
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - stopped);
    note("not responding after", long(after.count()));
    EXPECT_GE(after, 9s);
    EXPECT_LT(after, 12s);
    EXPECT_TRUE(project->games().running());
    runFor(200ms); // a frame drawn with what the last one read
    saveWindowShot(*window, "dosbox-not-responding");

    ASSERT_EQ(::kill(dosboxPid, SIGCONT), 0);
    ASSERT_TRUE(runUntil([&] { return !notResponding(); }));
    EXPECT_EQ(project->gameState().status().link, LinkState::FOUND);
    // The game goes on where it was.
    stepTo('V');

    ASSERT_EQ(::kill(dosboxPid, SIGSTOP), 0);
    ASSERT_TRUE(runUntil(notResponding));
    project->handleInput(InputBinding{ControlType::KEY, -1, 13, "Return", -1, 0}, false);
    ASSERT_TRUE(waitForDosBoxEnd());
    // Nothing went wrong: the one line the panel may hold says only that the two windows do
    // not fit side by side on the test's small screen.
    for (const std::string& problem : project->games().problems()) {
        EXPECT_EQ(problem, GameSession::noRoomLine);
    }
    EXPECT_TRUE(popups.popups.empty());
}

INSTANTIATE_TEST_SUITE_P(Emulators, LiveLinkTest, ::testing::ValuesIn(emulators()), emulatorName);

} // namespace
} // namespace wisp::e2e
