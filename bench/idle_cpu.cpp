// Runs the program idle in its window for ten seconds and prints its CPU use as a share of
// one core, with a playable game folder that holds 100,000 other files (players who save
// replays collect them there): twice in a 640 by 400 window and twice in a 1920 by 1080 one
// (a still picture costs no more when it is scaled), each size's mean printed. The program runs on an X
// server of the benchmark's own (Xvfb, 2560 by 1600). Arguments: seconds (10), files in the game folder
// (100000). Target: at most 3 %, and no more at the large size than at the small one.

#include "../tests/e2e/ProgramRun.h"
#include "../tests/fakes/OwnXServer.h"
#include "BenchSupport.h"

#include <cstdio>
#include <fstream>

namespace {

long cpuTicks(pid_t pid) {
    return wisp::bench::cpuTicks("/proc/" + std::to_string(pid) + "/stat");
}

} // namespace

// The program's CPU use while idle in a window of `width` by `height`, as a share of one core;
// negative when it did not start.
double idleShare(const std::filesystem::path& dir, int width, int height, int seconds) {
    using namespace std::chrono_literals;
    using wisp::e2e::ProgramRun;
    std::ofstream(dir / "wispextra.json") << "{\"windowX\": 0, \"windowY\": 0, \"windowWidth\": " << width
                                          << ", \"windowHeight\": " << height << "}\n";
    wisp::e2e::XDisplay x;
    ProgramRun run(WISP_EXE, dir);
    auto found = run.started() ? x.waitForWindow("Wisp Project", 20s, run.pid()) : std::nullopt;
    if (!found) {
        return -1;
    }
    std::this_thread::sleep_for(2s); // start-up is not idle time
    if (auto now = x.findWindow("Wisp Project", run.pid());
        !now || now->width != width || now->height != height) {
        std::fprintf(stderr, "idle_cpu: the window is not %dx%d\n", width, height);
    }
    long before = cpuTicks(run.pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long after = cpuTicks(run.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.signal(SIGTERM);
    run.waitExit(10s);
    return static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
}

int main(int argc, char** argv) {
    wisp::test::OwnXServer server(2560, 1600, false);
    if (!server.ready()) {
        std::fputs("idle_cpu: Xvfb could not be started\n", stderr);
        return 2;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    auto dir = std::filesystem::temp_directory_path() / "wisp-bench-idle";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    // A playable set-up: DOSBox and the game's files, among many others.
    auto game = dir / "game";
    std::filesystem::create_directories(game);
    for (const char* name : {"FILE0001.EXE", "SETUP.EXE"}) {
        std::ofstream(game / name) << "MZ";
    }
    std::ofstream(game / "SETUP.CFG", std::ios::binary) << std::string(296, '\0');
    std::ofstream(game / "SOUNDCRD.INF", std::ios::binary) << std::string(8, '\0') << "MASIULTRASND";
    char name[32];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "F%06d.TXT", i);
        std::ofstream(game / name).put('x');
    }
    std::ofstream(dir / "dosbox") << "#!";
    std::ofstream(dir / "wispcfg.json") << "{\"dosBoxPath\": \"" << (dir / "dosbox").string()
                                        << "\", \"omfPath\": \"" << game.string() << "\"}\n";

    // Small, large, large, small: what changes with the run's place in the order (the game
    // folder's listing cached by the system, the machine's other work) counts alike for both.
    int status = 0;
    const std::pair<int, int> sizes[] = {{640, 400}, {1920, 1080}};
    double total[2] = {0, 0};
    for (int index : {0, 1, 1, 0}) {
        auto [w, h] = sizes[index];
        double share = idleShare(dir, w, h, seconds);
        if (share < 0) {
            std::fputs("idle_cpu: the program did not open its window\n", stderr);
            status = 1;
            continue;
        }
        std::fprintf(stderr, "idle_cpu: %dx%d: %.2f %%\n", w, h, share * 100.0);
        total[index] += share / 2;
    }
    for (int index : {0, 1}) {
        std::printf(
            "idle CPU in a %dx%d window over 2 x %d s with %d files in the game folder: %.2f %% of one "
            "core (target: at most 3 %%, and the large no more than the small)\n",
            sizes[index].first, sizes[index].second, seconds, files, total[index] * 100.0);
    }
    std::filesystem::remove_all(dir);
    return status;
}
