#include <gtest/gtest.h>

#include "fakes/TestSupport.h"

#include "app/WispProject.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxProcessMemory.h"
#include "ui/X11Container.h"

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

// The stand-in game in live mode under Debian's DOSBox 0.74, started by the program itself:
// it keeps the game's records at the emulated addresses the real game uses and walks through
// the selection, versus and match screens, stepped by a file on drive C:. The test reaches
// the emulated memory from outside, as the game link will, and checks what the stand-in saw.

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kEmulatedSize = 16u << 20;
constexpr uint64_t kBiosDate = 0xFFFF5;
constexpr uint64_t kConventionalKiB = 0x413;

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
    LinuxProcessLauncher inner_;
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

// Stop-gap until the game link's own search is merged: emulated address 0 inside DOSBox,
// found by the emulated BIOS date "01/01/92" at 0xFFFF5 together with 640 (KiB of
// conventional memory) at 0x413, in a read-write mapping that holds all 16 MiB.
std::optional<uint64_t> findEmulatedMemory(ProcessMemory& memory) {
    static constexpr char kDate[] = "01/01/92";
    constexpr size_t kDateLength = sizeof(kDate) - 1;
    constexpr size_t kChunk = 1u << 20;
    std::vector<uint8_t> chunk(kChunk + kDateLength);
    for (const MemoryRegion& region : memory.regions()) {
        if (!region.readable || !region.writable || region.size < kEmulatedSize) {
            continue;
        }
        for (uint64_t offset = 0; offset < region.size; offset += kChunk) {
            size_t size = size_t(std::min<uint64_t>(chunk.size(), region.size - offset));
            if (memory.read(region.base + offset, {chunk.data(), size}) != 0) {
                break;
            }
            auto end = chunk.begin() + std::ptrdiff_t(size);
            for (auto hit = std::search(chunk.begin(), end, kDate, kDate + kDateLength); hit != end;
                 hit = std::search(hit + 1, end, kDate, kDate + kDateLength)) {
                uint64_t at = region.base + offset + uint64_t(hit - chunk.begin());
                if (at < region.base + kBiosDate ||
                    at - kBiosDate + kEmulatedSize > region.base + region.size) {
                    continue;
                }
                uint64_t base = at - kBiosDate;
                uint8_t kib[2] = {};
                if (memory.read(base + kConventionalKiB, kib) == 0 && (kib[0] | kib[1] << 8) == 640) {
                    return base;
                }
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> lines(const std::string& text) {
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

std::string lastLine(const fs::path& file) {
    auto all = lines(test::readText(file));
    return all.empty() ? std::string() : all.back();
}

// A RESETS.TXT line without its leading tick count.
std::string withoutTicks(const std::string& line) {
    return line.size() > 9 ? line.substr(9) : std::string();
}

class StandinGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            WISP_SKIP_UNLESS_CI("needs an X server (the test script runs the tests under Xvfb)");
        }
        if (!fs::exists(dosbox)) {
            WISP_SKIP_UNLESS_CI("DOSBox is not installed");
        }
        if (!fs::exists(fs::path(WISP_BINARY_DIR) / "standins" / "game" / "FILE0001.EXE")) {
            WISP_SKIP_UNLESS_CI("the stand-in game was not built (nasm missing)");
        }
        deadline = Clock::now() + 150s;
        fs::create_directories(tmp / "work");
        game = tmp / "OMF 2097";
        fs::copy(fs::path(WISP_BINARY_DIR) / "standins" / "game", game);
        // Both exist before DOSBox starts: the stand-in reads them on drive C:.
        test::writeText(game / "LIVE.FLG", "");
        step('S');
        cwd.emplace(tmp / "work");
        WispConf conf(tmp / "work" / "wispcfg.json");
        conf.setDosboxPath(dosbox);
        conf.setOmfPath(game.string());
        conf.save();

        window = std::make_unique<X11Container>(nullptr, std::make_unique<PidKeepingLauncher>(dosboxPid));
        ASSERT_TRUE(window->init());
        project = std::make_unique<WispProject>(tmp / "work" / "wispcfg.json");
        project->setProgramDirectory(WISP_BINARY_DIR);
        project->onStart(*window);
        project->startLoopClock();
        project->startVs();
        ASSERT_GT(dosboxPid, 0);
        started = Clock::now();
    }

    void TearDown() override {
        // DOSBox never outlives the test, whatever happened.
        if (dosboxPid > 0) {
            ::kill(dosboxPid, SIGKILL);
            int status = 0;
            ::waitpid(dosboxPid, &status, 0);
        }
        project.reset();
        if (window) {
            window->destroy();
        }
        window.reset();
        cwd.reset();
    }

    // Replaces STEP.TXT's contents in one move, so the stand-in never reads half a file.
    void step(char letter) {
        test::writeText(game / "STEP.TXT.new", std::string(1, letter));
        fs::rename(game / "STEP.TXT.new", game / "STEP.TXT");
    }

    // Runs the program's loop passes until `done` or the test's deadline; false on timeout.
    bool runUntil(const std::function<bool()>& done) {
        while (!done()) {
            if (Clock::now() > deadline) {
                return false;
            }
            if (!project->runPass()) {
                window->waitForEvents(std::min(project->idleWaitMillis(), 10));
            }
        }
        return true;
    }

    bool waitForPhase(char letter) {
        return runUntil([&] { return test::readText(game / "PHASE.TXT") == std::string(1, letter); });
    }

    // Steps to a screen and waits until the stand-in reports it; the time it took, in ms.
    long stepTo(char letter) {
        auto from = Clock::now();
        step(letter);
        EXPECT_TRUE(waitForPhase(letter)) << "the stand-in did not reach screen " << letter;
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
    }

    // The emulated memory, once DOSBox has set it up.
    EmulatedMemory locate() {
        if (!dosboxMemory) {
            dosboxMemory = std::make_unique<LinuxProcessMemory>(dosboxPid);
        }
        std::optional<uint64_t> base;
        auto from = Clock::now();
        EXPECT_TRUE(runUntil([&] { return (base = findEmulatedMemory(*dosboxMemory)).has_value(); }))
            << "the emulated memory was not found";
        note("finding the emulated memory",
             long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count()));
        return EmulatedMemory(*dosboxMemory, base.value_or(0));
    }

    bool waitForDosBoxEnd() {
        bool ended = runUntil([&] { return !project->gameRunning(); });
        if (ended) {
            dosboxPid = -1; // reaped by the program's own process watch
        }
        return ended;
    }

    static void note(const std::string& what, long millis) {
        ::testing::Test::RecordProperty(what, std::to_string(millis));
        std::printf("[ measured ] %s: %ld ms\n", what.c_str(), millis);
    }

    const std::string dosbox = "/usr/bin/dosbox";
    test::TempDir tmp;
    fs::path game;
    std::optional<test::ScopedWorkingDirectory> cwd;
    pid_t dosboxPid = -1;
    std::unique_ptr<X11Container> window;
    std::unique_ptr<WispProject> project;
    std::unique_ptr<LinuxProcessMemory> dosboxMemory;
    Clock::time_point deadline, started;
};

TEST_F(StandinGameTest, PlaysTheScreensWithTheRecordsAtTheGamesAddresses) {
    ASSERT_TRUE(waitForPhase('S')) << "the stand-in did not start in live mode";
    note("DOSBox start to selection screen",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    EmulatedMemory mem = locate();
    if (HasFailure()) {
        return;
    }

    // Selection screen: the game's pilots where its pointers say, selection on, no match.
    EXPECT_EQ(mem.u32(kPilotPtr1), 0x1E0000u);
    EXPECT_EQ(mem.u32(kPilotPtr2), 0x1E1000u);
    auto name1 = mem.bytes(0x1E0000 + 4, 18);
    EXPECT_EQ(std::string(name1.begin(), name1.begin() + 11), std::string("GAMEPILOT1\0", 11));
    EXPECT_EQ(mem.u16(0x1E0000 + 0x10A), 250);
    EXPECT_EQ(mem.u32(kHarSelectAt), 0x80000000u);
    EXPECT_EQ(mem.u32(kHar1 + kEnemy), 0u);
    EXPECT_EQ(mem.bytes(0x1F77C6, 1)[0], 5);
    EXPECT_EQ(mem.bytes(0x1F4CDE, 1)[0], 5);

    // Two keys in the BIOS keyboard buffer, put there from outside as DOSBox's keyboard does.
    auto pushKey = [&](uint16_t key) {
        uint16_t tail = mem.u16(0x41C);
        uint16_t start = mem.u16(0x480);
        uint16_t end = mem.u16(0x482);
        mem.put16(0x400 + tail, key);
        tail = uint16_t(tail + 2 == end ? start : tail + 2);
        mem.put16(0x41C, tail);
    };
    pushKey(0x1E61);
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "KEYS.TXT")).size() == 1; }));

    note("step to versus screen", stepTo('V'));
    EXPECT_EQ(mem.u32(kVsMagicAt), 0x82838283u);
    EXPECT_EQ(mem.u32(kHarSelectAt), 0u);
    EXPECT_FALSE(fs::exists(game / "VS.BIN"));

    note("step to match", stepTo('M'));
    EXPECT_EQ(mem.u32(kVsMagicAt), 0u);
    EXPECT_EQ(mem.u32(kHar1 + kEnemy), kHar2);
    EXPECT_EQ(mem.u32(kHar2 + kEnemy), kHar1);

    // Leaving the versus screen wrote what the stand-in saw there: nothing changed the game's
    // own names, enhancements, palettes or selections.
    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 18), std::string("GAMEPILOT1") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(18, 18), std::string("GAMEPILOT2") + std::string(8, '\0'));
    EXPECT_EQ(vs.substr(36, 22), std::string(22, '\0'));
    for (size_t i = 0; i < 288; ++i) {
        ASSERT_EQ(uint8_t(vs[58 + i]), i & 0x3F) << "palette byte " << i;
        ASSERT_EQ(uint8_t(vs[346 + i]), 0x3F - (i & 0x3F)) << "selectpalette byte " << i;
    }
    EXPECT_EQ(vs[634], 5);
    EXPECT_EQ(vs[635], 5);

    // The match's first line: robots 1 and 2 with their pilots' health.
    const std::string initial = "00003000 00009000 000004D2 03 0025 00FA "
                                "00015000 00009100 000010E1 05 0029 012C";
    ASSERT_TRUE(runUntil([&] { return !lastLine(game / "RESETS.TXT").empty(); }));
    EXPECT_EQ(withoutTicks(lastLine(game / "RESETS.TXT")), initial);

    // A value written from outside is seen by the game at once.
    auto wrote = Clock::now();
    mem.put(kHar1 + kAnim, {11});
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "RESETS.TXT")).size() == 2; }));
    note("outside write to RESETS.TXT line",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wrote).count()));
    EXPECT_EQ(withoutTicks(lastLine(game / "RESETS.TXT")),
              "00003000 00009000 000004D2 0B 0025 00FA 00015000 00009100 000010E1 05 0029 012C");

    // A key during the match, then Escape ends the game; DOSBox runs "exit" after it.
    pushKey(0x3062);
    ASSERT_TRUE(runUntil([&] { return lines(test::readText(game / "KEYS.TXT")).size() == 2; }));
    pushKey(0x011B);
    ASSERT_TRUE(waitForDosBoxEnd()) << "DOSBox did not end";
    EXPECT_EQ(test::readText(game / "PHASE.TXT"), "E");

    auto keys = lines(test::readText(game / "KEYS.TXT"));
    ASSERT_EQ(keys.size(), 3u);
    const std::vector<std::pair<std::string, char>> expected = {{"1E61", 'S'}, {"3062", 'M'}, {"011B", 'M'}};
    uint32_t previousTicks = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i].size(), 15u) << keys[i];
        EXPECT_EQ(keys[i].substr(0, 4), expected[i].first);
        EXPECT_EQ(keys[i][14], expected[i].second);
        uint32_t ticks = uint32_t(std::stoul(keys[i].substr(5, 8), nullptr, 16));
        EXPECT_GE(ticks, previousTicks) << keys[i];
        previousTicks = ticks;
    }
    // Nothing changed after the write, so no further line.
    EXPECT_EQ(lines(test::readText(game / "RESETS.TXT")).size(), 2u);
    EXPECT_NE(test::readText(game / "RANARGS.TXT").find("two_player"), std::string::npos);
}

// Ending on the versus screen, by a flag file made on the host while DOSBox runs, still
// writes what the stand-in saw there.
TEST_F(StandinGameTest, QuitFlagMadeWhileRunningEndsTheVersusScreenWithItsDump) {
    ASSERT_TRUE(waitForPhase('S'));
    stepTo('V');
    auto made = Clock::now();
    test::writeText(game / "QUIT.FLG", "");
    ASSERT_TRUE(waitForDosBoxEnd()) << "DOSBox did not end";
    note("new QUIT.FLG to DOSBox's end",
         long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - made).count()));
    EXPECT_EQ(test::readText(game / "PHASE.TXT"), "E");
    std::string vs = test::readText(game / "VS.BIN");
    ASSERT_EQ(vs.size(), 636u);
    EXPECT_EQ(vs.substr(0, 10), "GAMEPILOT1");
    EXPECT_FALSE(fs::exists(game / "RESETS.TXT"));
}

} // namespace
} // namespace wisp
