// The pilot keeper with 50 pilots of 30 copies each: a pass over the game folder where
// nothing changed (what runs before every start and after every game), a pass where one
// pilot changed (a copy written, the oldest dropped), and what the Pilots tab reads to list
// the pilots and one pilot's copies.

#include "gamedata/PilotFile.h"
#include "gamedata/PilotKeeper.h"
#include "platform/Bytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wisp;

constexpr int pilotCount = 50;
constexpr int copiesEach = 30;

fs::path& root() {
    // Worked out on the first call and kept, so every later call gives the same folder; the
    // process id keeps two runs at once out of each other's files.
    static fs::path dir = fs::temp_directory_path() / ("wisp-bench-pilots-" + std::to_string(::getpid()));
    return dir;
}
fs::path game() {
    return root() / "game";
}

// A pilot file of a common size: the scrambled pilot block, sixteen opponents, the palette
// and a photo of a few kilobytes.
std::vector<uint8_t> pilotFile(int pilot, int version) {
    std::vector<uint8_t> bytes(448, 0);
    const std::string name = "Pilot " + std::to_string(pilot);
    std::copy(name.begin(), name.end(), bytes.begin() + 4);
    // The version goes in before the masking and changes one byte of the file, so two versions of
    // a pilot have the same length and differ only here.
    bytes[22] = static_cast<uint8_t>(version);
    bytes[27] = static_cast<uint8_t>(pilot % 11);
    bytes[246] = 16;
    bytes[248] = 16;
    // Each byte is XORed with the low byte of 0xAC plus its index: the name's first letter at
    // index 4, 'P' (0x50), meets 0xB0 and becomes 0xE0. This has to come before the resize, which
    // adds the 7,236 bytes of unmasked filler for 7,684 in all.
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] ^ ((0xAC + i) & 0xFF));
    }
    bytes.resize(bytes.size() + 16 * 68 + 144 + 4 + 6000, 0x5A);
    return bytes;
}

void writePlain(const fs::path& file, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are out of its
    // buffer before a pass reads the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void makeFolders() {
    fs::create_directories(game());
    char name[64];
    for (int p = 0; p < pilotCount; ++p) {
        const std::string file = "PILOT" + std::to_string(p) + ".CHR";
        const fs::path copies = root() / "pilots" / file;
        fs::create_directories(copies);
        for (int c = 0; c < copiesEach; ++c) {
            // Copy 0 gets day 01 and copy 29 day 30, so the order of the names is also the order
            // of the versions. More than 31 copies would run past the end of January.
            std::snprintf(name, sizeof name, "2026-01-%02d_12-00-00.000.CHR", c + 1);
            writePlain(copies / name, pilotFile(p, c));
        }
        // The game folder holds what the newest copy holds.
        writePlain(game() / file, pilotFile(p, copiesEach - 1));
    }
}

// One keeper serves all the benchmarks. It is built on the first call, which comes from inside a
// benchmark and so after makeFolders has filled its folder.
PilotKeeper& keeper() {
    static PilotKeeper instance(root() / "pilots");
    return instance;
}

// Registered first, so by default it runs while the game folder is still as makeFolders left it,
// before passOnePilotChanged rewrites a pilot.
void passNothingChanged(benchmark::State& state) {
    for (auto _ : state) {
        const auto report = keeper().keepChanged(game());
        benchmark::DoNotOptimize(report.copied);
    }
}
BENCHMARK(passNothingChanged)->Unit(benchmark::kMillisecond);

void passOnePilotChanged(benchmark::State& state) {
    int version = 100;
    for (auto _ : state) {
        state.PauseTiming();
        // Starts at version 101, clear of the 0 to 29 that makeFolders wrote, and goes from 249 to
        // 0, so within this loop each write differs from the one before. It happens with the timer
        // paused, so only the pass is measured.
        writePlain(game() / "PILOT7.CHR", pilotFile(7, ++version % 250));
        state.ResumeTiming();
        const auto report = keeper().keepChanged(game());
        benchmark::DoNotOptimize(report.copied);
    }
}
BENCHMARK(passOnePilotChanged)->Unit(benchmark::kMillisecond);

void listPilots(benchmark::State& state) {
    for (auto _ : state) {
        size_t known = 0;
        for (const PilotKeeper::Pilot& pilot : keeper().pilots(game())) {
            known += PilotFile::load(game() / pilot.fileName).name.has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(known);
    }
}
BENCHMARK(listPilots)->Unit(benchmark::kMillisecond);

void listOnePilotsCopies(benchmark::State& state) {
    for (auto _ : state) {
        size_t known = 0;
        // PILOT3 is not the pilot that passOnePilotChanged rewrites, so its copies are still those
        // of makeFolders.
        for (const PilotKeeper::Copy& copy : keeper().copiesOf("PILOT3.CHR")) {
            known += PilotFile::load(copy.path).wins.has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(known);
    }
}
BENCHMARK(listOnePilotsCopies)->Unit(benchmark::kMillisecond);

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // With repetitions the library also reports aggregates such as the mean; these are
            // passed over, and the last plain run under a name is the one kept.
            if (run.run_type == Run::RT_Iteration) {
                realTime[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTime;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    makeFolders();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // With an error code the removal does not throw, so the summary is still printed if the folder
    // can't be deleted.
    std::error_code ec;
    fs::remove_all(root(), ec);
    // Gives -1 for a benchmark that did not run, for instance when a filter on the command line
    // left it out. The names must match the registered functions, and the figures are milliseconds
    // because each is registered with that unit.
    auto figure = [&](const char* name) {
        auto found = reporter.realTime.find(name);
        return found == reporter.realTime.end() ? -1.0 : found->second;
    };
    std::printf("Looking through %d pilots x %d copies: %.2f ms when nothing changed, %.2f ms when one pilot "
                "changed (run off the window's thread); listing them %.2f ms, one pilot's copies %.2f ms\n",
                pilotCount, copiesEach, figure("passNothingChanged"), figure("passOnePilotChanged"),
                figure("listPilots"), figure("listOnePilotsCopies"));
    return 0;
}
