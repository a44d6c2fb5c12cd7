// The program's window on a desktop of the test's own (Xvfb with openbox): scaling to any
// size, full screen, the mouse in the menus, and the window's place kept across starts.
#ifdef __linux__

#include "app/WindowSettings.h"
#include "app/WispProject.h"
#include "app/menu/MainMenu.h"
#include "fakes/RecordingSession.h"
#include "fakes/TestSupport.h"
#include "platform/Bytes.h"
#include "ui/linux/X11Container.h"

#include "../app/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include "fakes/OwnXServer.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 2560;
constexpr int kScreenHeight = 1600;

// One screenshot of the window, in the X server's pixel values.
struct Shot {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};

class WindowOnDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<test::OwnXServer>(kScreenWidth, kScreenHeight, true);
        if (!server->ready()) {
            WISP_SKIP_UNLESS_CI("needs Xvfb and openbox (scripts/install-deps.sh)");
        }
        if (const char* d = std::getenv("DISPLAY")) {
            oldDisplay = d;
        }
        test::setEnvironment("DISPLAY", server->display().c_str());
        x = XOpenDisplay(server->display().c_str());
        ASSERT_NE(x, nullptr);
        setPopupPresenter(
            [this](const std::string& t, const std::string& m) { popups.push_back(t + "|" + m); });
        game = dir / "game";
        fs::create_directories(game);
        writeFileAtomic(game / "FILE0001.EXE", std::string_view("MZ"));
        writeFileAtomic(game / "SETUP.EXE", std::string_view("MZ"));
        writeFileAtomic(game / "SETUP.CFG", OMFConf().buildFile(true));
        writeFileAtomic(game / "SOUNDCRD.INF", std::string_view("\0\0\0\0\0\0\0\0MASIULTRASND", 20));
        for (int i = 0; i < 12; ++i) {
            writeFileAtomic(game / ("R" + std::to_string(10 + i) + ".REC"),
                            menutest::replayBytes(menutest::ReplaySpec{}));
        }
        fs::path dosbox = dir / "dosbox";
        writeFileAtomic(dosbox, std::string_view("#!"));
        fs::permissions(dosbox, fs::perms::owner_all);
        WispConf conf(dir / "wispcfg.json");
        conf.setOmfPath(game.string());
        conf.setDosboxPath(dosbox.string());
        conf.setAttract(false);
        conf.save();
    }

    void TearDown() override {
        if (project) {
            end();
        }
        if (x != nullptr) {
            XCloseDisplay(x);
        }
        setPopupPresenter(nullptr);
        if (oldDisplay) {
            test::setEnvironment("DISPLAY", oldDisplay->c_str());
        } else {
            test::unsetEnvironment("DISPLAY");
        }
    }

    // Opens the window as the program does, from the extra settings, and starts the menus.
    void start() {
        window = std::make_unique<X11Container>();
        window->setStart(windowStartFrom(ExtraSettings(ExtraSettings::besideSettings(dir / "wispcfg.json"))));
        ASSERT_TRUE(window->init());
        project = std::make_unique<WispProject>(dir / "wispcfg.json");
        project->setProgramDirectory(WISP_BINARY_DIR);
        project->setDosBoxSearchPath("");
        project->extraSettings().set(routerUpnpSetting, 0);
        project->onStart(*window, session);
        project->startLoopClock();
        run(600ms);
    }

    // Ends the program as it ends on quit: the settings are written.
    void end() {
        project->onEnd();
        project.reset();
        window.reset();
    }

    void run(std::chrono::milliseconds time) {
        XFlush(x);
        auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            project->loopStep(*window);
        }
    }

    Window xWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(window->sdlWindow(), &info);
        return info.info.x11.window;
    }

    // The window's drawable area on the screen.
    PixelRect onScreen() {
        XWindowAttributes a{};
        XGetWindowAttributes(x, xWindow(), &a);
        int rx = 0;
        int ry = 0;
        Window child = 0;
        XTranslateCoordinates(x, xWindow(), DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
        return PixelRect{rx, ry, a.width, a.height};
    }

    void resize(int w, int h) {
        XResizeWindow(x, xWindow(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        run(700ms);
    }

    Shot shot(const std::string& name) {
        PixelRect r = onScreen();
        Shot s;
        XImage* image = XGetImage(x, xWindow(), 0, 0, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            ADD_FAILURE() << "no screenshot of the window";
            return s;
        }
        s.w = r.w;
        s.h = r.h;
        s.pixels.resize(static_cast<size_t>(s.w) * static_cast<size_t>(s.h));
        for (int yy = 0; yy < s.h; ++yy) {
            for (int xx = 0; xx < s.w; ++xx) {
                s.pixels[static_cast<size_t>(yy) * static_cast<size_t>(s.w) + static_cast<size_t>(xx)] =
                    static_cast<uint32_t>(XGetPixel(image, xx, yy)) & 0xFFFFFF;
            }
        }
        XDestroyImage(image);
        if (const char* folder = std::getenv("WISP_E2E_SHOTS")) {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.w, s.h, 32, s.w * 4,
                                                                      SDL_PIXELFORMAT_RGB888);
            IMG_SavePNG(surface, (std::string(folder) + "/" + name + ".png").c_str());
            SDL_FreeSurface(surface);
        }
        return s;
    }

    // A point of the picture, where the pointer goes on the screen.
    std::pair<int, int> screenPoint(int px, int py) {
        PixelRect r = onScreen();
        PicturePlace place = window->picturePlace();
        return {r.x + place.rect.x + px * place.rect.w / pictureWidth + place.rect.w / pictureWidth / 2,
                r.y + place.rect.y + py * place.rect.h / pictureHeight + place.rect.h / pictureHeight / 2};
    }

    // A hand's move: the pointer comes from a pixel beside the point.
    void moveTo(std::pair<int, int> p) {
        XTestFakeMotionEvent(x, 0, p.first - 1, p.second, CurrentTime);
        run(50ms);
        XTestFakeMotionEvent(x, 0, p.first, p.second, CurrentTime);
        run(150ms);
    }
    void moveToPicture(int px, int py) { moveTo(screenPoint(px, py)); }
    void click(unsigned button) {
        XTestFakeButtonEvent(x, button, True, CurrentTime);
        XTestFakeButtonEvent(x, button, False, CurrentTime);
        run(200ms);
    }
    void keys(std::initializer_list<KeySym> held) {
        for (KeySym k : held) {
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, k), True, CurrentTime);
        }
        for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
            XTestFakeKeyEvent(x, XKeysymToKeycode(x, *it), False, CurrentTime);
        }
        run(800ms);
    }

    // The middle of the selectable line of `menu` at `row`, as drawn last.
    std::pair<int, int> lineMiddle(const WispMenu& menu, int row) {
        for (const MenuLines::Line& line : project->menuContext().lines.lines()) {
            if (line.menu == &menu && line.row == row) {
                return {line.x + line.w / 2, line.y + line.h / 2};
            }
        }
        ADD_FAILURE() << "no line " << row << " was drawn";
        return {0, 0};
    }
    void pointAtLine(const WispMenu& menu, int row) {
        auto [px, py] = lineMiddle(menu, row);
        moveToPicture(px, py);
    }

    // The clipboard's text as another program on the desktop reads it (the window answers
    // while the loop runs), or nothing.
    std::optional<std::string> readClipboard() {
        Window own = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
        const Atom property = XInternAtom(x, "WISP_TEST_CLIPBOARD", False);
        XConvertSelection(x, clipboard, utf8, property, own, CurrentTime);
        XFlush(x);
        std::optional<std::string> text;
        const auto until = std::chrono::steady_clock::now() + 3s;
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < until) {
            project->loopStep(*window);
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
                if (event.type != SelectionNotify || event.xselection.requestor != own) {
                    continue;
                }
                answered = true;
                if (event.xselection.property == 0) {
                    break;
                }
                Atom type = 0;
                int format = 0;
                unsigned long count = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(x, own, property, 0, 65536, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success &&
                    data != nullptr) {
                    text = std::string(reinterpret_cast<const char*>(data), count);
                    XFree(data);
                }
            }
        }
        XDestroyWindow(x, own);
        EXPECT_TRUE(answered) << "nobody answered for the clipboard";
        return text;
    }
    // Another program takes the clipboard: what it held before is gone.
    void takeClipboard() {
        Window own = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(x, XInternAtom(x, "CLIPBOARD", False), own, CurrentTime);
        XFlush(x);
        run(200ms);
        XDestroyWindow(x, own);
        XFlush(x);
        run(200ms);
    }

    ExtraSettings savedExtras() { return ExtraSettings(ExtraSettings::besideSettings(dir / "wispcfg.json")); }

    test::TempDir dir;
    fs::path game;
    std::unique_ptr<test::OwnXServer> server;
    std::optional<std::string> oldDisplay;
    Display* x = nullptr;
    std::vector<std::string> popups;
    test::RecordingSession session;
    std::unique_ptr<X11Container> window;
    std::unique_ptr<WispProject> project;
};

struct SizeCase {
    int w, h;
    PictureScaling scaling;
    PixelRect picture;
    bool sharp;
};

// The same window presented both ways: drawn in memory with only what changed copied to the
// screen (what Xvfb's software OpenGL gets by itself), and through an OpenGL renderer that
// scales a picture texture (what a GPU gets).
class PresentationTest : public WindowOnDesktopTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        WindowOnDesktopTest::SetUp();
        if (*GetParam() != '\0') {
            test::setEnvironment("SDL_RENDER_DRIVER", GetParam());
        }
    }
    void TearDown() override {
        WindowOnDesktopTest::TearDown();
        test::unsetEnvironment("SDL_RENDER_DRIVER");
    }
    void startAndCheckPresentation() {
        start();
        EXPECT_EQ(window->presentation(), *GetParam() == '\0' ? WispWindowSDL::Presentation::MEMORY
                                                              : WispWindowSDL::Presentation::TEXTURE);
    }

    // Whether the screen shows exactly the picture last drawn, scaled by whole steps.
    void expectScreenIsThePicture(const std::string& when) {
        SCOPED_TRACE(when);
        std::vector<uint32_t> picture(static_cast<size_t>(pictureWidth) * pictureHeight);
        ASSERT_EQ(SDL_RenderReadPixels(window->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGB888, picture.data(),
                                       pictureWidth * 4),
                  0)
            << SDL_GetError();
        Shot s = shot("presented");
        const PixelRect at = window->picturePlace().rect;
        const int k = at.w / pictureWidth;
        ASSERT_GE(k, 1);
        int wrong = 0;
        std::string first;
        for (int yy = 0; yy < at.h; ++yy) {
            for (int xx = 0; xx < at.w; ++xx) {
                const uint32_t want =
                    picture[static_cast<size_t>(yy / k) * pictureWidth + static_cast<size_t>(xx / k)] &
                    0xFFFFFF;
                if (s.at(at.x + xx, at.y + yy) != want && wrong++ == 0) {
                    first = std::to_string(xx / k) + "," + std::to_string(yy / k);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "screen pixels differ from the picture, first at picture pixel " << first;
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, PresentationTest, ::testing::Values("", "opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param == '\0' ? std::string("ChosenByItself")
                                                        : std::string("OpenGL");
                         });

TEST_P(PresentationTest, PictureFillsEverySizeSharpByWholeStepsOrSmoothly) {
    startAndCheckPresentation();
    // The first window: the largest whole multiple within four fifths of the desktop.
    EXPECT_EQ(onScreen().w, 1920);
    EXPECT_EQ(onScreen().h, 1200);
    const SizeCase cases[] = {
        {640, 400, PictureScaling::SHARP, {0, 0, 640, 400}, true},
        {1280, 800, PictureScaling::SHARP, {0, 0, 1280, 800}, true},
        {1300, 820, PictureScaling::SHARP, {10, 10, 1280, 800}, true},
        {1920, 1080, PictureScaling::SHARP, {320, 140, 1280, 800}, true},
        {1300, 820, PictureScaling::SMOOTH, {0, 4, 1300, 812}, false},
        {1280, 800, PictureScaling::SMOOTH, {0, 0, 1280, 800}, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                     (c.scaling == PictureScaling::SMOOTH ? " smooth" : " sharp"));
        project->extraSettings().set(smoothScalingSetting, c.scaling == PictureScaling::SMOOTH ? 1 : 0);
        resize(c.w, c.h);
        Shot s = shot("window-" + std::to_string(c.w) + "x" + std::to_string(c.h) +
                      (c.scaling == PictureScaling::SMOOTH ? "-smooth" : ""));
        ASSERT_EQ(s.w, c.w);
        ASSERT_EQ(s.h, c.h);
        // Black around the picture.
        int outsideLit = 0;
        int insideLit = 0;
        for (int yy = 0; yy < s.h; ++yy) {
            for (int xx = 0; xx < s.w; ++xx) {
                const bool inside = c.picture.contains(xx, yy);
                if (s.at(xx, yy) != 0) {
                    ++(inside ? insideLit : outsideLit);
                }
            }
        }
        EXPECT_EQ(outsideLit, 0);
        EXPECT_GT(insideLit, c.picture.w * c.picture.h / 4) << "the picture is missing";
        // Picture pixels (each 2 by 2 drawn pixels of the artwork and fonts) become whole
        // squares of one colour; smoothing mixes colours across the edges of glyphs.
        const int k = c.picture.w / pictureWidth;
        int mixedBlocks = 0;
        int blocks = 0;
        for (int py = 0; py < pictureHeight; py += 2) {
            for (int px = 0; px < pictureWidth; px += 2) {
                const int bx = c.picture.x + px * c.picture.w / pictureWidth;
                const int by = c.picture.y + py * c.picture.h / pictureHeight;
                const int side = std::max(1, 2 * k);
                const uint32_t first = s.at(bx, by);
                bool mixed = false;
                for (int dy = 0; dy < side && !mixed; ++dy) {
                    for (int dx = 0; dx < side && !mixed; ++dx) {
                        mixed = s.at(bx + dx, by + dy) != first;
                    }
                }
                ++blocks;
                mixedBlocks += mixed ? 1 : 0;
            }
        }
        if (c.sharp) {
            EXPECT_EQ(mixedBlocks, 0) << "of " << blocks << " picture pixels";
        } else {
            EXPECT_GT(mixedBlocks, blocks / 100) << "no smoothing seen";
        }
    }
}

// Every change (the blink, a move of the selection, another tab, a list scrolled) reaches the
// screen whole, however little of the picture it touches.
TEST_P(PresentationTest, WhatChangesReachesTheScreenAndNothingStaleStays) {
    startAndCheckPresentation();
    expectScreenIsThePicture("first frame, 3 times the picture");
    run(1100ms);
    expectScreenIsThePicture("after the selected line blinked");
    keys({XK_Down});
    expectScreenIsThePicture("after Down");
    keys({XK_Down});
    keys({XK_Right});
    expectScreenIsThePicture("after Down and Right");
    keys({XK_Up});
    keys({XK_Up});
    keys({XK_Up});
    keys({XK_Up});
    keys({XK_Right});
    keys({XK_Right});
    expectScreenIsThePicture("on the Replay tab");
    keys({XK_Down});
    keys({XK_Down});
    expectScreenIsThePicture("down the replay list");
    resize(1300, 820);
    expectScreenIsThePicture("resized to 2 times");
    keys({XK_Left});
    expectScreenIsThePicture("back on the Controls tab");
}

TEST_F(WindowOnDesktopTest, PointerSelectsClicksGoesBackAndScrolls) {
    start();
    resize(1300, 820);
    MainMenu& menu = project->mainMenu();
    ASSERT_EQ(menu.selectedIndex(), 0);

    // Hover selects a tab; a key then moves on, and the still pointer takes nothing back.
    pointAtLine(menu, 3);
    EXPECT_EQ(menu.selectedIndex(), 3);
    keys({XK_Left});
    EXPECT_EQ(menu.selectedIndex(), 2);
    run(300ms);
    EXPECT_EQ(menu.selectedIndex(), 2);

    // The wheel moves through the replay list.
    ASSERT_EQ(menu.replayMenu().selected(), 0);
    for (int i = 0; i < 3; ++i) {
        click(5);
    }
    EXPECT_EQ(menu.replayMenu().selected(), 3);
    click(4);
    EXPECT_EQ(menu.replayMenu().selected(), 2);
    shot("pointer-replays");

    // Clicks outside any line, in the picture or beside it, do nothing.
    moveToPicture(600, 60);
    click(1);
    moveTo({onScreen().x + 3, onScreen().y + 3});
    click(1);
    EXPECT_EQ(menu.currentState(), MainMenu::State::MENU);
    EXPECT_TRUE(session.commands.empty());

    // A click on the Settings tab shows it and opens nothing; a click on its first category
    // opens that, as Enter would; the wheel moves through the settings; a right click goes back.
    pointAtLine(menu, 4);
    click(1);
    EXPECT_EQ(menu.currentState(), MainMenu::State::MENU);
    run(100ms);
    pointAtLine(menu.configMenu(), 0);
    click(1);
    ASSERT_EQ(menu.currentState(), MainMenu::State::WISP_CONFIG);
    EXPECT_EQ(menu.configMenu().currentState(), ConfigMenu::State::WISPCONF);
    click(5);
    click(5);
    EXPECT_EQ(menu.configMenu().selectedIndex(), 2);
    // A click on a line's value runs that line: Attract Mode is switched on.
    run(100ms);
    pointAtLine(menu.configMenu(), 4);
    EXPECT_EQ(menu.configMenu().selectedIndex(), 4);
    click(1);
    EXPECT_TRUE(project->wispConf().attract());
    shot("pointer-settings");
    click(3);
    EXPECT_EQ(menu.currentState(), MainMenu::State::MENU);
    EXPECT_EQ(menu.configMenu().currentState(), ConfigMenu::State::MENU);

    // The pad's keyboard for pilot names takes the mouse as well.
    pointAtLine(menu, 0);
    ASSERT_EQ(menu.selectedIndex(), 0);
    for (int i = 0; i < 12 && menu.gameMenu().selectedIndex() != 4; ++i) {
        keys({XK_Down}); // to Pilot 1 Name
    }
    ASSERT_TRUE(menu.gameMenu().openPilotKeyboard());
    run(200ms);
    pointAtLine(menu.gameMenu().pilotKeyboard(), 12); // M
    click(1);
    EXPECT_EQ(menu.gameMenu().pilotKeyboard().text(), "Player 1M");
    shot("pilot-keyboard");
    EXPECT_TRUE(popups.empty()) << popups.front();
}

// At twice the picture's size, as a new player had it: a click on a tab's name shows that tab
// and runs nothing, whatever the pointer and the keys did between the list and the tabs
// before; a click on a line runs it; Escape leaves a list before it asks to quit.
TEST_F(WindowOnDesktopTest, AClickOnATabRunsNothingWhereverThePointerWasBefore) {
    start();
    resize(1300, 820);
    MainMenu& menu = project->mainMenu();
    bool quitChosen = false;
    menu.setQuitAction([&] { quitChosen = true; });
    shot("tabs-first");
    auto press = [&](std::pair<int, int> at, int times) {
        // The move and the presses in one go, before a frame is drawn.
        XTestFakeMotionEvent(x, 0, at.first, at.second, CurrentTime);
        for (int i = 0; i < times; ++i) {
            XTestFakeButtonEvent(x, 1, True, CurrentTime);
            XTestFakeButtonEvent(x, 1, False, CurrentTime);
        }
        run(300ms);
    };
    struct Case {
        const char* what;
        std::function<void()> before;
        int tab;
    } cases[] = {
        {"Play at once", [] {}, 0},
        {"Play after the pointer rested on Training Mode",
         [&] {
             pointAtLine(menu.gameMenu(), 1);
             run(300ms);
         },
         0},
        {"Settings after Down twice in the Play list, the pointer coming from the list",
         [&] {
             keys({XK_Down});
             keys({XK_Down});
             pointAtLine(menu.gameMenu(), 2);
         },
         3},
        {"Play after Settings, the pointer over a line and back",
         [&] {
             pointAtLine(menu, 3);
             pointAtLine(menu, 0);
             pointAtLine(menu.gameMenu(), 0);
         },
         0},
        {"Play after Left by key, clicked twice", [&] { keys({XK_Left}); }, 0},
        {"Settings with its list under the pointer a moment ago",
         [&] {
             keys({XK_Left});
             pointAtLine(menu.configMenu(), 0);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        press(screenPoint(lineMiddle(menu, c.tab).first, lineMiddle(menu, c.tab).second), 2);
        EXPECT_EQ(menu.selectedIndex(), c.tab);
        EXPECT_EQ(menu.currentState(), MainMenu::State::MENU);
        EXPECT_EQ(menu.configMenu().currentState(), ConfigMenu::State::MENU);
        EXPECT_FALSE(quitChosen);
        EXPECT_TRUE(session.commands.empty()) << session.commands.back().second;
    }
    shot("tab-clicked");

    // Escape from the list goes back to the tab row; a second one asks to quit.
    pointAtLine(menu, 0);
    keys({XK_Down});
    keys({XK_Escape});
    EXPECT_FALSE(menu.quitAsked());
    EXPECT_FALSE(menu.inList());
    keys({XK_Escape});
    EXPECT_TRUE(menu.quitAsked());
    keys({XK_Right});
    EXPECT_FALSE(quitChosen);

    // A click on a line runs that line; after the game the selection is where it was.
    run(200ms);
    pointAtLine(menu, 0);
    run(200ms);
    pointAtLine(menu.gameMenu(), 2);
    click(1);
    ASSERT_EQ(session.commands.size(), 1u);
    EXPECT_NE(session.commands.back().second.find("advanced"), std::string::npos);
    project->dosBoxFinished();
    run(200ms);
    EXPECT_EQ(menu.gameMenu().selectedIndex(), 2);
    EXPECT_TRUE(popups.empty()) << popups.front();
}

// The host's "Copy Address" puts the address on the desktop's clipboard, where another
// program reads it; the panel says "Copied".
TEST_F(WindowOnDesktopTest, CopyAddressPutsTheHostsAddressOnTheClipboard) {
    start();
    resize(1300, 820);
    MainMenu& menu = project->mainMenu();
    menu.startOnPlayTab([&] { menu.gameMenu().hostNetworkGame(39219); });
    ASSERT_TRUE(project->games().running()) << (popups.empty() ? "" : popups.back());
    run(300ms);
    const std::optional<std::string> expected = menu.gameMenu().livePanel().addressToGive();
    ASSERT_TRUE(expected);
    pointAtLine(menu.gameMenu().livePanel(), LivePanel::copyAddressRow);
    click(1);
    run(300ms);
    EXPECT_EQ(readClipboard(), expected);
    shot("host-copied");

    // Ctrl+C in the window does the same.
    project->dosBoxFinished();
    menu.startOnPlayTab([&] { menu.gameMenu().hostNetworkGame(39219); });
    run(300ms);
    takeClipboard();
    ASSERT_NE(readClipboard(), expected);
    keys({XK_Control_L, XK_c});
    EXPECT_EQ(readClipboard(), expected);
    project->dosBoxFinished();
}

TEST_F(WindowOnDesktopTest, AltEnterAndF11SwitchFullScreenAndTheNextStartKeepsIt) {
    start();
    const PixelRect windowed = onScreen();
    keys({XK_Alt_L, XK_Return});
    EXPECT_TRUE(window->fullScreen());
    EXPECT_EQ(onScreen(), (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
    EXPECT_EQ(project->mainMenu().currentState(), MainMenu::State::MENU) << "Alt+Enter also pressed Enter";
    Shot full = shot("fullscreen");
    // 2560 by 1600 holds four times the picture exactly.
    EXPECT_NE(full.at(kScreenWidth / 2, kScreenHeight / 2), 0u);
    keys({XK_F11});
    EXPECT_FALSE(window->fullScreen());
    EXPECT_EQ(onScreen().w, windowed.w);
    EXPECT_EQ(onScreen().h, windowed.h);
    keys({XK_F11});
    ASSERT_TRUE(window->fullScreen());
    end();
    EXPECT_EQ(savedExtras().get(fullScreenSetting), 1);

    start();
    EXPECT_TRUE(window->fullScreen());
    EXPECT_EQ(onScreen(), (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
    // The size as a window came back too.
    keys({XK_F11});
    EXPECT_EQ(onScreen().w, windowed.w);
    EXPECT_EQ(onScreen().h, windowed.h);
}

TEST_F(WindowOnDesktopTest, SizeAndPlaceAreKeptButNotOffEveryDisplay) {
    start();
    XMoveResizeWindow(x, xWindow(), 300, 200, 1300, 820);
    run(700ms);
    const PixelRect left = onScreen();
    ASSERT_EQ(left.w, 1300);
    ASSERT_EQ(left.h, 820);
    end();

    start();
    EXPECT_EQ(onScreen(), left);
    end();

    // A place on a display that is gone.
    {
        ExtraSettings extra = savedExtras();
        extra.set(windowXSetting, 5000);
        extra.save();
    }
    start();
    const PixelRect now = onScreen();
    EXPECT_LT(now.x + now.w, kScreenWidth + 1);
    EXPECT_GE(now.x, 0);
}

} // namespace
} // namespace wisp

#endif
