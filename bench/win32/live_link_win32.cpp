// Windows: the live link on a real DOSBox for Windows (DOSBox 0.74-3 with SDL 1.2, built by
// scripts/build-windows-dosbox.sh) running the stand-in game in live mode. Prints:
//   - how long one attempt of the emulated-memory search takes, while DOSBox is starting
//     and the machine is not there yet, and once it is (a fresh search, as each start
//     makes one); target under 5 ms;
//   - the program's CPU share while a training match runs: the loop, the screen hooks and
//     probes every frame, the desktop key hook and Raw Input on their thread; target at
//     most 3 % of one core.
// The program runs in this process (WispProject with the Windows window), as wisp.exe does.
//
// Usage: live_link_win32 [seconds] (default 10). Under Wine on Xvfb:
//   xvfb-run -a scripts/wine-run.sh build/windows/bench/live_link_win32.exe

#include "app/WispProject.h"
#include "gamelink/EmulatorSearch.h"
#include "gamelink/GameLink.h"
#include "platform/ExecutablePath.h"
#include "platform/win32/Win32ProcessMemory.h"
#include "platform/win32/WinText.h"
#include "session/LiveDosBoxSession.h"
#include "settings/WispConf.h"
#include "ui/win32/Win32Container.h"

#include "../BenchSupport.h"
#include "WinBenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

double millisSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // dosbox.exe is a path of the Linux machine: Wine's drive Z.
    std::wstring dosboxPath = L"Z:" + wisp::toWide(WISP_WINDOWS_DOSBOX);
    std::replace(dosboxPath.begin(), dosboxPath.end(), L'/', L'\\');
    const fs::path dosboxExe(dosboxPath);
    const fs::path standin = wisp::executableDirectory().parent_path() / "standins" / "game";
    if (!fs::is_regular_file(dosboxExe) || !fs::is_regular_file(standin / "FILE0001.EXE")) {
        std::fputs(
            "live_link_win32: needs the DOSBox of scripts/build-windows-dosbox.sh and the stand-in game "
            "(nasm)\n",
            stderr);
        return 2;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("wisp-live-bench-" + std::to_string(GetCurrentProcessId()));
    struct RemoveOnExit {
        fs::path dir;
        ~RemoveOnExit() {
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
            std::filesystem::remove_all(dir, ec);
        }
    } removeOnExit{dir};
    fs::create_directories(dir / "work");
    const fs::path game = dir / "game";
    fs::copy(standin, game);
    std::ofstream(game / "LIVE.FLG") << "1";
    auto step = [&](char letter) {
        std::ofstream(game / "STEP.TXT.new") << letter;
        fs::rename(game / "STEP.TXT.new", game / "STEP.TXT");
    };
    step('S');
    fs::current_path(dir / "work");
    {
        wisp::WispConf conf(dir / "work" / "wispcfg.json");
        conf.setDosboxPath(wisp::toUtf8(dosboxExe.wstring()));
        conf.setOmfPath(wisp::toUtf8(game.wstring()));
        conf.setP1Name("BENCH");
        conf.save();
    }

    int status = 0;
    wisp::Win32Container window;
    if (!window.init()) {
        std::fputs("live_link_win32: no window\n", stderr);
        return 1;
    }
    wisp::LiveDosBoxSession session;
    session.openSystemKeys();
    {
        wisp::WispProject project(dir / "work" / "wispcfg.json");
        project.setProgramDirectory(wisp::executableDirectory().parent_path());
        project.onStart(window, session);
        project.startLoopClock();
        project.startTraining();

        auto run = [&](double forSeconds, const std::function<bool()>& done) {
            auto end = Steady::now() + std::chrono::duration<double>(forSeconds);
            while (Steady::now() < end && !(done && done())) {
                project.loopStep(window);
            }
            return !done || done();
        };
        auto phase = [&](char letter) {
            return [&, letter] { return readText(game / "PHASE.TXT") == std::string(1, letter); };
        };

        // The search's attempts on DOSBox from its start, one per pass of the loop, until one
        // finds the machine; then fresh searches on the machine found.
        std::vector<double> missing, found;
        std::optional<uint64_t> entry;
        bool started = run(60, [&] { return session.pid() > 0; });
        HANDLE dosbox = started ? OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                              static_cast<DWORD>(session.pid()))
                                : nullptr;
        if (dosbox != nullptr) {
            // As the program sets them up.
            wisp::Win32ProcessMemory memory(dosbox);
            memory.setListingBudget(std::chrono::milliseconds(1));
            wisp::EmulatedMemorySearch search;
            search.setTimeBudget(std::chrono::milliseconds(2));
            auto begun = Steady::now();
            while (!entry && millisSince(begun) < 60000) {
                auto t = Steady::now();
                entry = search.attempt(memory);
                if (!entry) {
                    missing.push_back(millisSince(t));
                    run(0.016, nullptr);
                }
            }
            if (entry) {
                std::printf("found emulated address 0 at 0x%llx, %.0f ms after DOSBox started\n",
                            static_cast<unsigned long long>(*entry), millisSince(begun));
                wisp::Win32ProcessMemory whole(dosbox);
                auto listed = Steady::now();
                size_t count = whole.regions().size();
                std::printf("DOSBox's memory listed whole: %zu regions in %.3f ms\n", count,
                            millisSince(listed));
                for (int i = 0; i < 500; ++i) {
                    auto t = Steady::now();
                    wisp::EmulatedMemorySearch fresh;
                    fresh.setTimeBudget(std::chrono::milliseconds(2));
                    if (fresh.attempt(memory) != entry) {
                        std::puts(
                            "live_link_win32: a fresh search did not find the machine in its first attempt");
                        status = 1;
                        break;
                    }
                    found.push_back(millisSince(t));
                }
            }
            CloseHandle(dosbox);
        }
        wisp::bench::reportAttempts("search while the machine is not there yet, wall clock", missing);
        wisp::bench::reportAttempts("search once it is (first attempt of a fresh search), wall clock", found);
        std::puts("target: under 5 ms per attempt");

        bool ready =
            entry.has_value() && run(30, [&] { return project.gameLink().located(); }) && run(60, phase('S'));
        step('V');
        ready = ready && run(30, phase('V'));
        step('M');
        ready =
            ready && run(30, phase('M')) && run(30, [&] { return project.gameLink().status().matchRunning; });
        if (!ready) {
            std::fputs("live_link_win32: the stand-in game did not reach its match\n", stderr);
            status = 1;
        } else {
            double cpuBefore = wisp::bench::processCpuSeconds();
            auto wallBefore = Steady::now();
            run(seconds, nullptr);
            double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
            std::printf("CPU while a training match runs and the hooks poll: %.2f %% of one core (%.1f s, %d "
                        "frames); target at most 3 %%\n",
                        100.0 * (wisp::bench::processCpuSeconds() - cpuBefore) / wall, wall,
                        project.frameCount());
        }
        step('E');
        if (!run(20, [&] { return !project.gameRunning(); }) && session.pid() > 0) {
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(session.pid()))) {
                TerminateProcess(p, 1);
                CloseHandle(p);
            }
            run(10, [&] { return !project.gameRunning(); });
        }
    }
    session.close();
    window.destroy();
    return status;
}
