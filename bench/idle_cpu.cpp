// Runs the program idle in its window for ten seconds and prints its CPU use as a share of
// one core, with a playable game folder that holds 100,000 other files (players who save
// replays collect them there). Needs an X server (DISPLAY); run it under xvfb-run.
// Arguments: seconds (10), files in the game folder (100000). Target: at most 3 %.

#include "../tests/e2e/ProgramRun.h"
#include "BenchSupport.h"

#include <cstdio>
#include <fstream>

namespace {

long cpuTicks(pid_t pid) {
    return wisp::bench::cpuTicks("/proc/" + std::to_string(pid) + "/stat");
}

} // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    using wisp::e2e::ProgramRun;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("idle_cpu: DISPLAY is not set; run under xvfb-run\n", stderr);
        return 2;
    }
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

    wisp::e2e::XDisplay x;
    ProgramRun run(WISP_EXE, dir);
    if (!run.started() || !x.waitForWindow("Wisp Project", 20s, run.pid())) {
        std::fputs("idle_cpu: the program did not open its window\n", stderr);
        return 1;
    }
    std::this_thread::sleep_for(2s); // start-up is not idle time
    long before = cpuTicks(run.pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long after = cpuTicks(run.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double share = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / wall;
    std::printf("idle CPU over %.1f s with %d files in the game folder: %.2f %% of one core (target: at most "
                "3 %%)\n",
                wall, files, share * 100.0);
    run.signal(SIGTERM);
    run.waitExit(10s);
    std::filesystem::remove_all(dir);
    return 0;
}
