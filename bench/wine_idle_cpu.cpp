// Runs the Windows program (wisp.exe of the "windows" preset) under Wine, idle in its main menu
// with a playable set-up, and prints its CPU use as a share of one core over 20 seconds, each
// busy thread's share, and that of Wine's server. Needs Wine (scripts/install-deps.sh windows),
// the prefix of scripts/wine-prefix.sh and an X server: run it under xvfb-run. Ends Wine's
// server and everything it started before it returns.
//
// Usage: wine_idle_cpu [seconds (20)] [wisp.exe (build/windows/wisp.exe)]. Target: at most 3 %.

#include "../tests/e2e/ProgramRun.h"
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using wisp::bench::cpuTicks;

// Each thread of `pid`, by id: its name and CPU ticks.
std::map<std::string, std::pair<std::string, long>> threads(pid_t pid) {
    std::map<std::string, std::pair<std::string, long>> result;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream commFile(task.path() / "comm");
        std::string comm;
        std::getline(commFile, comm);
        result[task.path().filename().string()] = {comm, cpuTicks(task.path() / "stat")};
    }
    return result;
}

// The process id of Wine's server for the prefix, 0 when none runs.
pid_t wineserverPid() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream commFile(entry.path() / "comm");
        std::string comm;
        std::getline(commFile, comm);
        if (comm == "wineserver" || comm == "wineserver64") {
            return static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        }
    }
    return 0;
}

// A path as Wine's Windows programs see it (drive Z: is the Linux root), escaped for JSON.
std::string windowsPathInJson(const fs::path& path) {
    std::string text = "Z:";
    for (char c : path.string()) {
        text += c == '/' ? std::string("\\\\") : std::string(1, c);
    }
    return text;
}

int run(const char* command) {
    return std::system(command);
}

} // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    using wisp::e2e::ProgramRun;
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("wine_idle_cpu: DISPLAY is not set; run under xvfb-run\n", stderr);
        return 2;
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    const fs::path exe = argc > 2 ? fs::path(argv[2]) : fs::path(WISP_SOURCE_DIR) / "build/windows/wisp.exe";
    if (!fs::exists(exe) || !fs::exists("/usr/lib/wine/wine64")) {
        std::fprintf(stderr,
                     "wine_idle_cpu: needs %s (scripts/test-windows.sh builds it) and Wine "
                     "(scripts/install-deps.sh windows)\n",
                     exe.c_str());
        return 2;
    }
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string prefix = std::getenv("WISP_WINEPREFIX") ? std::getenv("WISP_WINEPREFIX")
                               : cache != nullptr
                                   ? std::string(cache) + "/wisp-mingw/wineprefix"
                                   : std::string(std::getenv("HOME")) + "/.cache/wisp-mingw/wineprefix";
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // Wine's server and services first, their output sent away.
    run("timeout 60 /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null");
    run("timeout 120 /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null");

    auto dir = fs::temp_directory_path() / "wisp-bench-wine-idle";
    fs::remove_all(dir);
    fs::create_directories(dir / "game");
    for (const char* name : {"FILE0001.EXE", "SETUP.EXE"}) {
        std::ofstream(dir / "game" / name) << "MZ";
    }
    std::ofstream(dir / "game" / "SETUP.CFG", std::ios::binary) << std::string(296, '\0');
    std::ofstream(dir / "game" / "SOUNDCRD.INF", std::ios::binary) << std::string(8, '\0') << "MASIULTRASND";
    std::ofstream(dir / "dosbox.exe") << "MZ";
    std::ofstream(dir / "wispcfg.json")
        << "{\"dosBoxPath\": \"" << windowsPathInJson(dir / "dosbox.exe") << "\", \"omfPath\": \""
        << windowsPathInJson(dir / "game") << "\"}\n";
    // The Windows program under Wine keeps the starter's process id.
    const fs::path starter = dir / "start.sh";
    std::ofstream(starter) << "#!/bin/sh\nexec /usr/lib/wine/wine64 '" << exe.string() << "'\n";
    fs::permissions(starter, fs::perms::owner_all);

    int status = 0;
    {
        wisp::e2e::XDisplay x;
        ProgramRun program(starter, dir);
        if (!program.started() || !x.waitForWindow("Wisp Project", 60s, program.pid())) {
            std::fputs("wine_idle_cpu: the program did not open its window\n", stderr);
            status = 1;
        } else {
            std::this_thread::sleep_for(5s); // start-up is not idle time
            const pid_t server = wineserverPid();
            const auto threadsBefore = threads(program.pid());
            const long before = cpuTicks("/proc/" + std::to_string(program.pid()) + "/stat");
            const long serverBefore = server > 0 ? cpuTicks("/proc/" + std::to_string(server) + "/stat") : 0;
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const long after = cpuTicks("/proc/" + std::to_string(program.pid()) + "/stat");
            const long serverAfter = server > 0 ? cpuTicks("/proc/" + std::to_string(server) + "/stat") : 0;
            const auto threadsAfter = threads(program.pid());
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
            auto percent = [&](long ticks) { return static_cast<double>(ticks) / tick / wall * 100.0; };
            std::printf("wisp.exe idle in its menu under Wine over %.1f s: %.2f %% of one core (target: at "
                        "most 3 %%)\n",
                        wall, percent(after - before));
            for (const auto& [id, thread] : threadsAfter) {
                auto was = threadsBefore.find(id);
                long ticks = thread.second - (was != threadsBefore.end() ? was->second.second : 0);
                if (ticks > 0) {
                    std::printf("  thread %-16s %.2f %%\n", thread.first.c_str(), percent(ticks));
                }
            }
            std::printf("Wine's server meanwhile: %.2f %% of one core\n",
                        percent(serverAfter - serverBefore));
        }
        program.signal(SIGTERM);
        if (!program.waitExit(10s)) {
            program.signal(SIGKILL);
            program.waitExit(10s);
        }
    }
    run("timeout 30 /usr/lib/wine/wineserver -k >/dev/null 2>&1");
    run("timeout 30 /usr/lib/wine/wineserver -w >/dev/null 2>&1");
    fs::remove_all(dir);
    return status;
}
