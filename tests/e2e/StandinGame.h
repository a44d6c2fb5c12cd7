#pragma once

#include <gtest/gtest.h>

#include "Emulators.h"
#include "fakes/TestSupport.h"

#include "app/WispProject.h"
#include "gamelink/EmulatorSearch.h"
#include "platform/Log.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxProcessMemory.h"
#include "session/LiveDosBoxSession.h"
#include "ui/linux/X11Container.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The stand-in game (tests/standins/dosgame.asm) in live mode under each real emulator
// (Emulators.h: the fixture's parameter), started by the program itself: it keeps the game's records at the
// emulated addresses the real game uses and walks through the selection, versus and match screens, stepped by
// C:\STEP.TXT. The fixture reaches the emulated memory from outside and reads what the
// stand-in wrote on drive C:.

namespace wisp::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr uint64_t kPilotPtr1 = 0x1F7978;
constexpr uint64_t kPilotPtr2 = 0x1F797C;
constexpr uint64_t kHar1 = 0x215038;
constexpr uint64_t kHar2 = 0x220038;
constexpr uint64_t kAnim = 0x4C;
constexpr uint64_t kEnemy = 0xF8;
constexpr uint64_t kVsMagicAt = 0x2460F0;
constexpr uint64_t kHarSelectAt = 0x15E310;

// Starts programs as the program's own launcher does and remembers the last process id, so
// that the test can reach DOSBox's memory and always end it.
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
    // DOSBox's own words go beside the log, as the program's own launcher puts them.
    LinuxProcessLauncher inner_{[] { return logFilePath().parent_path() / dosboxOutputFileName; }};
    pid_t& pid_;
};

// DOSBox's emulated memory seen from outside, at emulated addresses.
class EmulatedMemory {
public:
    EmulatedMemory(ProcessMemory& memory, uint64_t base) : memory_(memory), base_(base) {}

    std::vector<uint8_t> bytes(uint64_t address, size_t size) {
        std::vector<uint8_t> out(size);
        EXPECT_EQ(memory_.read(base_ + address, out), 0) << "read at " << address;
        return out;
    }
    uint32_t u32(uint64_t address) {
        auto b = bytes(address, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint16_t u16(uint64_t address) {
        auto b = bytes(address, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    void put(uint64_t address, std::vector<uint8_t> in) {
        EXPECT_EQ(memory_.write(base_ + address, in), 0) << "write at " << address;
    }
    void put16(uint64_t address, uint16_t value) { put(address, {uint8_t(value), uint8_t(value >> 8)}); }

private:
    ProcessMemory& memory_;
    uint64_t base_;
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

inline std::string lastLine(const fs::path& file) {
    auto all = lines(test::readText(file));
    return all.empty() ? std::string() : all.back();
}

// A RESETS.TXT line without its leading tick count.
inline std::string withoutTicks(const std::string& line) {
    return line.size() > 9 ? line.substr(9) : std::string();
}

class StandinGameFixture : public ::testing::TestWithParam<Emulator> {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        WISP_REQUIRE_EMULATOR(emulator);
        giveStagingItsOwnConfigFolder(tmp / "config");
        if (!fs::exists(fs::path(WISP_BINARY_DIR) / "standins" / "game" / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        deadline = SteadyClock::now() + 150s;
        fs::create_directories(tmp / "work");
        game = tmp / "OMF 2097";
        fs::copy(fs::path(WISP_BINARY_DIR) / "standins" / "game", game);
        // Both exist before DOSBox starts: the stand-in reads them on drive C:.
        test::writeText(game / "LIVE.FLG", "");
        step('S');
        cwd.emplace(tmp / "work");
    }

    // Writes the settings (`configure` may change them), opens the window and starts the
    // game with the program's `startOperation` (startVs, startTraining, ...).
    // `link` null: the program's own live link.
    void start(const std::function<void(WispProject&)>& startOperation,
               const std::function<void(WispConf&)>& configure = nullptr,
               std::unique_ptr<GameLink> link = nullptr) {
        WispConf conf(tmp / "work" / "wispcfg.json");
        useEmulator(conf, emulator);
        conf.setOmfPath(game.string());
        if (configure) {
            configure(conf);
        }
        conf.save();

        window = std::make_unique<X11Container>();
        ASSERT_TRUE(window->init());
        session = std::make_unique<LiveDosBoxSession>(std::make_unique<PidKeepingLauncher>(dosboxPid));
        session->openSystemKeys();
        project = std::make_unique<WispProject>(tmp / "work" / "wispcfg.json", nullptr, std::move(link));
        project->setProgramDirectory(WISP_BINARY_DIR);
        project->onStart(*window, *session);
        project->startLoopClock();
        startOperation(*project);
        ASSERT_GT(dosboxPid, 0);
        started = SteadyClock::now();
    }

    void TearDown() override {
        // DOSBox never outlives the test, whatever happened.
        if (dosboxPid > 0) {
            ::kill(dosboxPid, SIGKILL);
            int status = 0;
            ::waitpid(dosboxPid, &status, 0);
        }
        project.reset();
        session.reset();
        if (window) {
            window->destroy();
        }
        window.reset();
        cwd.reset();
    }

    // Replaces STEP.TXT's contents in one move, so the stand-in never reads half a file.
    // Ending the game ('E' or 'Q') waits until it has played past the emulator's first seconds.
    void step(char letter) {
        if (letter == 'E' || letter == 'Q') {
            playPastTheEmulatorsFirstSeconds();
        }
        test::writeText(game / "STEP.TXT.new", std::string(1, letter));
        fs::rename(game / "STEP.TXT.new", game / "STEP.TXT");
    }

    // Runs the program's loop passes until `done` or the test's deadline; false on timeout.
    bool runUntil(const std::function<bool()>& done) {
        while (!done()) {
            if (SteadyClock::now() > deadline) {
                return false;
            }
            if (!project->runPass()) {
                window->waitForEvents(std::min(project->idleWaitMillis(), 10));
            }
        }
        return true;
    }

    // Runs loop passes for `duration` (bounded by the deadline).
    void runFor(SteadyClock::duration duration) {
        auto until = SteadyClock::now() + duration;
        runUntil([&] { return SteadyClock::now() >= until; });
    }

    bool waitForPhase(char letter) {
        return runUntil([&] { return test::readText(game / "PHASE.TXT") == std::string(1, letter); });
    }

    // Steps to a screen and waits until the stand-in reports it; the time it took, in ms.
    long stepTo(char letter) {
        auto from = SteadyClock::now();
        step(letter);
        EXPECT_TRUE(waitForPhase(letter)) << "the stand-in did not reach screen " << letter;
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - from).count());
    }

    // The emulated memory, once DOSBox has set it up.
    EmulatedMemory locate() {
        if (!dosboxMemory) {
            dosboxMemory = std::make_unique<LinuxProcessMemory>(dosboxPid);
        }
        std::optional<uint64_t> base;
        auto from = SteadyClock::now();
        EXPECT_TRUE(runUntil([&] { return (base = findEmulatedMemory(*dosboxMemory)).has_value(); }))
            << "the emulated memory was not found";
        note("finding the emulated memory",
             long(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - from).count()));
        return EmulatedMemory(*dosboxMemory, base.value_or(0));
    }

    // DOSBox Staging refuses an "exit" within 1.5 s of its start (it keeps its prompt open for
    // the player to read why the game ended at once); the real game never ends that soon, and
    // a test that ends the stand-in lets it play that long first.
    void playPastTheEmulatorsFirstSeconds() {
        runUntil([&] { return SteadyClock::now() - started > std::chrono::milliseconds(2500); });
    }

    bool waitForDosBoxEnd() {
        bool ended = runUntil([&] { return !project->games().running(); });
        if (ended) {
            dosboxPid = -1; // reaped by the program's own process watch
        }
        return ended;
    }

    static void note(const std::string& what, long millis) {
        ::testing::Test::RecordProperty(what, std::to_string(millis));
        std::printf("[ measured ] %s: %ld ms\n", what.c_str(), millis);
    }

    const Emulator emulator = GetParam();
    test::TempDir tmp;
    // Error popups are recorded, never shown.
    test::PopupRecorder popups;
    fs::path game;
    std::optional<test::ScopedWorkingDirectory> cwd;
    pid_t dosboxPid = -1;
    std::unique_ptr<X11Container> window;
    std::unique_ptr<LiveDosBoxSession> session;
    std::unique_ptr<WispProject> project;
    std::unique_ptr<LinuxProcessMemory> dosboxMemory;
    SteadyClock::time_point deadline, started;
};

} // namespace wisp::e2e
