#include <gtest/gtest.h>

#include "Emulators.h"
#include "fakes/PilotFiles.h"
#include "fakes/TestSupport.h"

// After gtest: X11's macros would clash with its names.
#include "ProgramRun.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <unistd.h>

// The whole program with the real DOSBox 0.74: a stand-in game rewrites its tournament pilot
// while it runs; Wisp keeps the pilot as it was before and as the game left it, and the
// Pilots tab, worked with real key presses, brings the earlier one back byte for byte.

namespace wisp::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<uint8_t> bytesOf(const fs::path& file) {
    const std::string text = slurp(file);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    test::writeText(file, std::string(bytes.begin(), bytes.end()));
}

std::vector<fs::path> copiesIn(const fs::path& folder) {
    std::vector<fs::path> copies;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Only whole copies: not a copy being written under its temporary name.
        if (it->path().extension() == ".CHR" && !it->path().filename().string().starts_with(".")) {
            copies.push_back(it->path());
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

TEST(PilotKeepingTest, TheGameRewritesItsPilotAndThePilotsTabRestoresTheEarlierOne) {
    if (std::getenv("DISPLAY") == nullptr) {
        WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
    }
    const Emulator emulator = emulators().front(); // Debian's DOSBox 0.74
    WISP_REQUIRE_EMULATOR(emulator);
    const fs::path standins = fs::path(WISP_BINARY_DIR) / "standins";
    if (!fs::exists(standins / "PILOTGAME.COM")) {
        WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
    }
    const fs::path dir = fs::temp_directory_path() / ("wisp-e2e-pilots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path game = dir / "OMF 2097";
    fs::create_directories(dir / "bin");
    fs::copy(standins / "game", game);
    fs::copy_file(standins / "PILOTGAME.COM", game / "FILE0001.EXE", fs::copy_options::overwrite_existing);
    giveStagingItsOwnConfigFolder(dir / "config");
    // Any dialog is answered at once, and noted: none may open.
    test::writeText(dir / "bin" / "zenity",
                    "#!/bin/sh\necho \"$@\" >> \"" + (dir / "dialogs.txt").string() + "\"\nexit 1\n");
    fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
    test::writeText(dir / "wispcfg.json",
                    "{\"dosBoxPath\": \"" + emulator.path + "\", \"omfPath\": \"" + game.string() + "\"}\n");

    test::PilotSpec before = test::midTournament();
    test::PilotSpec after = before;
    after.wins = 13;
    after.rank = 1;
    after.money = 52000;
    const std::vector<uint8_t> earlier = test::makePilotFile(before);
    const std::vector<uint8_t> later = test::makePilotFile(after);
    writeBytes(game / "PILOT.CHR", earlier);
    writeBytes(game / "NEXT.BIN", later);

    XDisplay x;
    ASSERT_NE(x.get(), nullptr);
    const std::string path =
        (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ProgramRun run(WISP_EXE, dir, {"PATH=" + path});
    ASSERT_TRUE(run.started());
    auto window = x.waitForWindow("Wisp Project", 20s, run.pid());
    ASSERT_TRUE(window.has_value()) << run.output();
    XSetInputFocus(x.get(), window->window, RevertToParent, CurrentTime);
    XFlush(x.get());
    std::this_thread::sleep_for(500ms);

    // The Play tab's first line starts the game; the stand-in rewrites the pilot and ends.
    x.tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(game / "PILOTED.TXT"); }, 60s)) << run.output();
    ASSERT_EQ(bytesOf(game / "PILOT.CHR"), later);
    // DOSBox has ended and the pass after it has kept the new version beside the old.
    const fs::path kept = dir / "pilots" / "PILOT.CHR";
    ASSERT_TRUE(waitUntil([&] { return copiesIn(kept).size() == 2; }, 30s)) << run.output();
    const std::vector<fs::path> copies = copiesIn(kept);
    EXPECT_EQ(bytesOf(copies[0]), earlier);
    EXPECT_EQ(bytesOf(copies[1]), later);
    // The pass runs once the program has noticed DOSBox's end and gone back to the menu.
    std::this_thread::sleep_for(500ms);

    // Pilots tab (the fourth), the pilot's copies, the older one, the question, the restore.
    for (KeySym key : {XK_Right, XK_Right, XK_Right}) {
        x.tap(key);
    }
    std::this_thread::sleep_for(300ms);
    if (const char* shots = std::getenv("WISP_E2E_SHOTS")) {
        writePpm(fs::path(shots) / "pilots-list.ppm",
                 x.capture(window->window, window->width, window->height), window->width, window->height);
    }
    for (KeySym key : {XK_Return, XK_Down}) {
        x.tap(key);
    }
    std::this_thread::sleep_for(300ms);
    if (const char* shots = std::getenv("WISP_E2E_SHOTS")) {
        writePpm(fs::path(shots) / "pilots-copies.ppm",
                 x.capture(window->window, window->width, window->height), window->width, window->height);
    }
    x.tap(XK_Return);
    std::this_thread::sleep_for(300ms);
    if (const char* shots = std::getenv("WISP_E2E_SHOTS")) {
        writePpm(fs::path(shots) / "pilots-confirm.ppm",
                 x.capture(window->window, window->width, window->height), window->width, window->height);
    }
    x.tap(XK_Return);
    ASSERT_TRUE(waitUntil([&] { return bytesOf(game / "PILOT.CHR") == earlier; }, 10s)) << run.output();
    // The version the restore replaced is still the newest copy: the restore can be undone.
    EXPECT_EQ(bytesOf(copiesIn(kept).back()), later);

    x.requestClose(window->window);
    auto status = run.waitExit(20s);
    ASSERT_TRUE(status.has_value()) << run.output();
    EXPECT_EQ(*status, 0) << run.output();
    EXPECT_FALSE(fs::exists(dir / "dialogs.txt"));
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(dir);
    }
}

} // namespace
} // namespace wisp::e2e
