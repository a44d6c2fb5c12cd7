// A training game under each real emulator on desktops of the players' sizes (an X server of
// the test's own with openbox): DOSBox's window and Wisp's share the screen without
// overlapping, as the window manager reports their frames, and Wisp's window goes back to the
// player's size and place when the game ends.

#include "StandinGame.h"

#include "fakes/OwnXServer.h"
#include "platform/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace wisp::e2e {
namespace {

// A window's frame on the screen, as the window manager drew it around the window.
struct Frame {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool overlaps(const Frame& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    bool inside(int width, int height) const { return x >= 0 && y >= 0 && x + w <= width && y + h <= height; }
    bool near(const Frame& o) const {
        return std::abs(x - o.x) <= 4 && std::abs(y - o.y) <= 4 && std::abs(w - o.w) <= 4 &&
               std::abs(h - o.h) <= 4;
    }
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << f.w << "x" << f.h << " at " << f.x << "," << f.y;
}

// The client window's frame: its place on the root window widened by _NET_FRAME_EXTENTS.
Frame frameOf(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (count == 4 && format == 32) {
            for (int i = 0; i < 4; ++i) {
                extents[i] = reinterpret_cast<long*>(data)[i];
            }
        }
        XFree(data);
    }
    return {x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
            attributes.width + static_cast<int>(extents[0] + extents[1]),
            attributes.height + static_cast<int>(extents[2] + extents[3])};
}

struct Desktop {
    int width;
    int height;
};

class SideBySideTest : public StandinGameFixture {
protected:
    void TearDown() override {
        StandinGameFixture::TearDown();
        if (x != nullptr) {
            XCloseDisplay(x);
        }
        server.reset();
        if (oldDisplay) {
            test::setEnvironment("DISPLAY", oldDisplay->c_str());
        }
    }

    // A desktop of `size` with a window manager, for everything started from now on.
    bool useDesktop(const Desktop& size) {
        server = std::make_unique<test::OwnXServer>(size.width, size.height, true);
        if (!server->ready()) {
            return false;
        }
        if (const char* d = std::getenv("DISPLAY")) {
            oldDisplay = d;
        }
        test::setEnvironment("DISPLAY", server->display().c_str());
        x = XOpenDisplay(server->display().c_str());
        return x != nullptr;
    }

    Window wispWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(window->sdlWindow(), &info);
        return info.info.x11.window;
    }

    // The whole screen as a PNG in WISP_E2E_SHOTS, for a person to look at.
    void saveScreen(const Desktop& size, const std::string& name) {
        const char* folder = std::getenv("WISP_E2E_SHOTS");
        if (folder == nullptr) {
            return;
        }
        XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, static_cast<unsigned>(size.width),
                                  static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGB888);
        if (surface != nullptr) {
            for (int row = 0; row < size.height; ++row) {
                auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                         row * surface->pitch);
                for (int column = 0; column < size.width; ++column) {
                    line[column] = static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF;
                }
            }
            IMG_SavePNG(surface, (std::string(folder) + "/" + name + ".png").c_str());
            SDL_FreeSurface(surface);
        }
        XDestroyImage(image);
    }

    // A training game on `size`: the two frames apart and on the screen while it runs, Wisp's
    // back where it was after it; Staging's output has no complaint about what it was told.
    void playTrainingOn(const Desktop& size) {
        if (!useDesktop(size)) {
            WISP_SKIP_UNLESS_CI("needs Xvfb and openbox (scripts/install-deps.sh)");
            return;
        }
        // Chosen as a player does: down to "Training Mode" on the Play tab, then Enter.
        const auto training = [this](WispProject& p) {
            const InputBinding down{ControlType::KEY, -1, 274, "Down", -1, 0};
            const InputBinding enter{ControlType::KEY, -1, 13, "Return", -1, 0};
            runFirstFrames(p);
            p.handleInput(down, false);
            p.handleInput(enter, false);
        };
        start(training);
        ASSERT_TRUE(waitForPhase('S'));
        stepTo('V');
        stepTo('M');
        ASSERT_TRUE(runUntil([&] { return project->gameLink().status().matchRunning; }));
        ASSERT_TRUE(project->games().trainingMode());
        Window dosbox = 0;
        ASSERT_TRUE(runUntil([&] { return (dosbox = findEmulatorWindow(x, DefaultRootWindow(x))) != 0; }))
            << "DOSBox's window did not appear";
        // The window manager has framed both and placed them.
        runFor(1500ms);
        const Frame wisp = frameOf(x, wispWindow());
        const Frame emulatorFrame = frameOf(x, dosbox);
        std::ostringstream frames;
        frames << "Wisp " << wisp << ", DOSBox " << emulatorFrame << ", before the game " << before;
        std::printf("[ frames   ] %s\n", frames.str().c_str());
        EXPECT_FALSE(wisp.overlaps(emulatorFrame)) << "Wisp " << wisp << ", DOSBox " << emulatorFrame;
        EXPECT_TRUE(wisp.inside(size.width, size.height)) << wisp;
        EXPECT_TRUE(emulatorFrame.inside(size.width, size.height)) << emulatorFrame;
        saveScreen(size, "side-by-side-" + emulator.name + "-" + std::to_string(size.width) + "x" +
                             std::to_string(size.height));

        step('E');
        ASSERT_TRUE(waitForDosBoxEnd());
        runFor(1000ms);
        EXPECT_TRUE(frameOf(x, wispWindow()).near(before))
            << "now " << frameOf(x, wispWindow()) << ", before " << before;

        const std::string output = test::readText(logFilePath().parent_path() / dosboxOutputFileName);
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.find("Invalid"), std::string::npos) << line;
        }
        const std::string conf = test::readText(tmp / "work" / "omf.conf");
        EXPECT_EQ(conf.find("window_position=") != std::string::npos, emulator.staging) << conf;
    }

    // The window as the player has it before the game: its first size for this desktop.
    void runFirstFrames(WispProject&) {
        runFor(800ms);
        before = frameOf(x, wispWindow());
    }

    std::unique_ptr<test::OwnXServer> server;
    Display* x = nullptr;
    std::optional<std::string> oldDisplay;
    Frame before;
};

TEST_P(SideBySideTest, TrainingOnA1920By1080Desktop) {
    playTrainingOn({1920, 1080});
}

TEST_P(SideBySideTest, TrainingOnA1366By768Desktop) {
    playTrainingOn({1366, 768});
}

INSTANTIATE_TEST_SUITE_P(Emulators, SideBySideTest, ::testing::ValuesIn(emulators()), emulatorName);

} // namespace
} // namespace wisp::e2e
