// Times one attempt of the emulated-memory search (as the game link makes it once per frame) on the real
// DOSBox 0.74 (memsize=16): while the machine is not there yet (DOSBox starting) and once it is. The search
// runs on every frame until it succeeds, so each attempt should stay under 5 ms. Needs an X server (DISPLAY;
// run under xvfb-run) and /usr/bin/dosbox (or the path in WISP_DOSBOX).

#include "BenchSupport.h"
#include "gamelink/EmulatorSearch.h"
#include "platform/linux/LinuxProcessMemory.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// This thread's CPU time (user and system) in milliseconds: unlike the wall clock, it does
// not count the time other processes had the core.
double cpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fputs("locate_attempt: DISPLAY is not set; run under xvfb-run\n", stderr);
        return 2;
    }
    std::string dosbox =
        std::getenv("WISP_DOSBOX") != nullptr ? std::getenv("WISP_DOSBOX") : "/usr/bin/dosbox";
    int foundAttempts = argc > 1 ? std::atoi(argv[1]) : 1000;
    auto dir = std::filesystem::temp_directory_path() / ("wisp-bench-locate-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string conf = (dir / "omf.conf").string();
    std::ofstream(conf)
        << "[sdl]\nwaitonerror=false\n[dosbox]\nmachine=svga_s3\nvmemsize=8\nmemsize=16\n"
           "[cpu]\ncycles=fixed 14500\n[joystick]\njoysticktype=none\n[mixer]\nnosound=true\n";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string confFlag = "-conf";
    char* args[] = {dosbox.data(), confFlag.data(), conf.data(), nullptr};
    pid_t pid = -1;
    Clock::time_point started = Clock::now();
    if (posix_spawn(&pid, dosbox.c_str(), &actions, nullptr, args, environ) != 0) {
        std::fprintf(stderr, "locate_attempt: could not start %s\n", dosbox.c_str());
        return 2;
    }
    posix_spawn_file_actions_destroy(&actions);

    wisp::LinuxProcessMemory memory(pid);
    wisp::EmulatedMemorySearch search;
    std::vector<double> missing, found, missingCpu, foundCpu;
    std::optional<uint64_t> entry;
    // Attempts as the frame loop makes them, one per frame, until the machine is found.
    while (!entry && millisSince(started) < 20000) {
        Clock::time_point t = Clock::now();
        double cpu = cpuMillis();
        entry = search.attempt(memory);
        double took = millisSince(t);
        if (!entry) {
            missing.push_back(took);
            missingCpu.push_back(cpuMillis() - cpu);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    int status = 0;
    if (entry) {
        std::printf("found emulated address 0 at 0x%llx, %.0f ms after DOSBox started\n",
                    static_cast<unsigned long long>(*entry), millisSince(started));
        for (int i = 0; i < foundAttempts; ++i) {
            Clock::time_point t = Clock::now();
            double cpu = cpuMillis();
            // A fresh search, as the next DOSBox run starts one.
            wisp::EmulatedMemorySearch fresh;
            auto again = fresh.attempt(memory);
            found.push_back(millisSince(t));
            foundCpu.push_back(cpuMillis() - cpu);
            if (again != entry) {
                std::puts("locate_attempt: the machine moved");
                status = 1;
                break;
            }
        }
    } else {
        std::puts("locate_attempt: the machine was not found within 20 s");
        status = 1;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(dir);

    wisp::bench::reportAttempts("not yet found, wall clock", missing);
    wisp::bench::reportAttempts("not yet found, CPU time", missingCpu);
    wisp::bench::reportAttempts("found (first attempt of a fresh search), wall clock", found);
    wisp::bench::reportAttempts("found (first attempt of a fresh search), CPU time", foundCpu);
    std::puts("target: under 5 ms per attempt");
    return status;
}
