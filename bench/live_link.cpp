// The live link on the real DOSBox 0.74, with the stand-in game in live mode (its records at
// the game's addresses): the program's CPU share while the game runs a match, the screen
// hooks and probes poll every frame and health is kept full (target: at most 3 % of one
// core), and how late the training dummy's recorded inputs are played back against their due
// times (target: never early, median under 2 ms late).
//
// Usage (under xvfb-run): live_link [seconds]   (default 10). Needs /usr/bin/dosbox and the
// stand-in game built into <build>/standins/game (nasm).

#include "app/WispProject.h"
#include "gamelink/LiveGameLink.h"
#include "platform/linux/LinuxProcess.h"
#include "session/LiveDosBoxSession.h"
#include "ui/linux/X11Container.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wisp;
using Steady = std::chrono::steady_clock;

// User plus system time of this process with all its threads. Child processes are not counted, so
// DOSBox's own load stays out of the figure.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch()).count();
}

// A file that cannot be opened gives an empty string, so a caller waiting for certain contents
// simply keeps waiting.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The real link, noting how late each played-back input leaves against its due time.
class TimedLink : public LiveGameLink {
public:
    using LiveGameLink::LiveGameLink;
    std::optional<RecordedInput> doDummyPlayback(int64_t nowMillis) override {
        // The due time is read before the base call, because playing an input can move the link on
        // to the next one.
        std::optional<int64_t> due = nextDummyInputDue();
        std::optional<RecordedInput> input = LiveGameLink::doDummyPlayback(nowMillis);
        if (input && due) {
            // Due times are in milliseconds and must count from the same zero as nowMicros. An
            // input due at 5000 ms that leaves at 5001300 µs is 1300 µs late; a negative value
            // means early.
            latenessMicros.push_back(nowMicros() - *due * 1000);
        }
        return input;
    }
    std::vector<int64_t> latenessMicros;
};

// Passes launches on to the real launcher and copies the child's process id into the caller's
// variable, which must outlive this object. main needs the id to stop a DOSBox that does not end
// by itself.
class PidKeepingLauncher : public ProcessLauncher {
public:
    explicit PidKeepingLauncher(pid_t& pid) : pid_(pid) {}
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                        const std::string& executable) override {
        auto child = inner_.start(argv, executable);
        pid_ = child->pid();
        return child;
    }

private:
    LinuxProcessLauncher inner_;
    pid_t& pid_;
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const fs::path standin = fs::path(WISP_BINARY_DIR) / "standins" / "game";
    if (std::getenv("DISPLAY") == nullptr || !fs::exists("/usr/bin/dosbox") ||
        !fs::exists(standin / "FILE0001.EXE")) {
        std::fputs("live_link: needs DISPLAY (xvfb-run), /usr/bin/dosbox and the stand-in game\n", stderr);
        return 2;
    }
    // The process id in the name keeps simultaneous runs apart.
    const fs::path dir = fs::temp_directory_path() / ("wisp-live-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    const fs::path game = dir / "game";
    fs::copy(standin, game);
    std::ofstream(game / "LIVE.FLG") << "1";
    // The letter goes into a second file that is then renamed over the real one, so a reader never
    // finds STEP.TXT half written. The temporary stream closes at the end of its statement, before
    // the rename.
    auto step = [&](char letter) {
        std::ofstream(game / "STEP.TXT.new") << letter;
        fs::rename(game / "STEP.TXT.new", game / "STEP.TXT");
    };
    step('S');
    fs::current_path(dir / "work");

    // The last number is SDL's hat bit, 1 for up and 8 for left. The same bindings are saved as
    // player one's keys and later fed to handleInput, so the two must agree.
    const InputBinding padUp{ControlType::HAT, 0, 0, "Joy 0 Hat 0 1", 0, 1};
    const InputBinding padLeft{ControlType::HAT, 0, 0, "Joy 0 Hat 0 8", 0, 8};
    {
        // The settings are saved before the link and the project are built, since both are given
        // this file's path.
        WispConf conf(dir / "work" / "wispcfg.json");
        conf.setDosboxPath("/usr/bin/dosbox");
        conf.setOmfPath(game.string());
        conf.setJoyEnabled(true);
        conf.p1Config().setUp(padUp);
        conf.p1Config().setLeft(padLeft);
        conf.setP1Name("BENCH");
        conf.save();
    }
    pid_t dosbox = -1;
    int status = 0;
    {
        X11Container window;
        if (!window.init()) {
            return 1;
        }
        LiveDosBoxSession session(std::make_unique<PidKeepingLauncher>(dosbox));
        session.openSystemKeys();
        WispConf linkConf(dir / "work" / "wispcfg.json");
        SteadyClock clock;
        auto owned = std::make_unique<TimedLink>(linkConf, clock);
        // The reference is taken before ownership moves into the project, and is valid only while
        // the project lives.
        TimedLink& link = *owned;
        WispProject project(dir / "work" / "wispcfg.json", &clock, std::move(owned));
        project.setProgramDirectory(WISP_BINARY_DIR);
        project.onStart(window, session);
        project.startLoopClock();
        project.games().startTraining();

        // The main loop's own passes, for a while or until `done`.
        auto run = [&](double forSeconds, const std::function<bool()>& done) {
            // Passes run on this thread, so the program makes progress only inside this helper.
            // Without a condition it uses the full time and returns true; with one it stops early,
            // and a last check after a timeout decides the result.
            auto end = Steady::now() + std::chrono::duration<double>(forSeconds);
            while (Steady::now() < end && !(done && done())) {
                project.loopStep(window);
            }
            return !done || done();
        };
        auto phase = [&](char letter) {
            // The letter is captured by value because the returned function outlives this call.
            return [&, letter] { return readText(game / "PHASE.TXT") == std::string(1, letter); };
        };
        // Each wait is skipped once an earlier one has failed, so a broken start does not add up
        // all the time limits.
        bool ready = run(60, phase('S')) && run(30, [&] { return link.located(); });
        step('V');
        ready = ready && run(30, phase('V'));
        step('M');
        ready = ready && run(30, phase('M')) && run(30, [&] { return link.status().matchRunning; });
        if (!ready) {
            std::fputs("live_link: the stand-in game did not reach its match\n", stderr);
        } else {
            // Health kept full for both fighters while the CPU share is measured.
            project.gameLink().trainingAction(TrainingAction::KEEP_HEALTH);
            double cpuBefore = cpuSeconds();
            auto wallBefore = Steady::now();
            run(seconds, nullptr);
            double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
            // CPU time over wall time: 0.3 s of work in 10 s prints as 3.00 %.
            std::printf("CPU while a match runs, the hooks poll and health is kept full: %.2f %% of one core "
                        "(%.1f s, %d "
                        "frames)\n",
                        100.0 * (cpuSeconds() - cpuBefore) / wall, wall, project.frameCount());

            // Record moves for the dummy at random moments, then play them back.
            project.gameLink().trainingAction(TrainingAction::RECORD);
            // The fixed seed repeats the same gaps on each run, which keeps results comparable.
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gap(20, 250);
            // Sixty presses and sixty releases, alternating up and left, each followed by a gap of
            // 20 to 250 ms: about 16 s on average.
            for (int i = 0; i < 60; ++i) {
                const InputBinding& pad = i % 2 == 0 ? padUp : padLeft;
                project.handleInput(pad, false);
                run(gap(random) / 1000.0, nullptr);
                project.handleInput(pad, true);
                run(gap(random) / 1000.0, nullptr);
            }
            project.gameLink().trainingAction(TrainingAction::RECORD);
            project.gameLink().trainingAction(TrainingAction::PLAYBACK);
            // The 120 gaps come to at most about 30 s, so the 60 s limit leaves room for the whole
            // recording to play.
            run(60, [&] { return !link.status().playing; });
            std::vector<int64_t> late = link.latenessMicros;
            std::sort(late.begin(), late.end());
            if (!late.empty()) {
                auto at = [&](double q) {
                    // With 120 samples the median is entry 60 and p99 is entry 118. The clamp
                    // keeps the index inside the list.
                    return late[std::min(late.size() - 1, size_t(q * late.size()))] / 1000.0;
                };
                std::printf(
                    "Dummy playback lateness over %zu inputs: earliest %.3f ms, median %.3f ms, p99 %.3f ms, "
                    "latest %.3f ms%s\n",
                    late.size(), late.front() / 1000.0, at(0.5), at(0.99), late.back() / 1000.0,
                    late.front() < 0 ? "  (EARLY!)" : "");
            }
        }
        // Sent even when the match was never reached, so the game gets the chance to end before
        // force is used.
        step('E');
        run(20, [&] { return !project.games().running(); });
        // The id is still -1 if nothing was launched, and kill with -1 would signal every process
        // the user may signal.
        if (project.games().running() && dosbox > 0) {
            kill(dosbox, SIGKILL);
            waitpid(dosbox, &status, 0);
        }
        window.destroy();
    }
    // The working directory lies inside the folder about to be deleted, so it is left first.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    return 0;
}
