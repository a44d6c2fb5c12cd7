// Runs the program idle in its window for ten seconds and prints its CPU use as a share of
// one core. Needs an X server (DISPLAY); run it under xvfb-run. Target: at most 3 %.

#include "../tests/e2e/ProgramRun.h"

#include <cstdio>
#include <fstream>

namespace {

// User plus system time of a process, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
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
    auto dir = std::filesystem::temp_directory_path() / "wisp-bench-idle";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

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
    std::printf("idle CPU over %.1f s: %.2f %% of one core (target: at most 3 %%)\n", wall, share * 100.0);
    run.signal(SIGTERM);
    run.waitExit(10s);
    std::filesystem::remove_all(dir);
    return 0;
}
