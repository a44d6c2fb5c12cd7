// Loading the replay list: how much parsing a folder of 1,000 replays costs on top of
// reading their bytes. Prints the ratio of the two (target: at most 3).

#include "gamedata/Replay.h"
#include "platform/Bytes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace wisp;

constexpr int replayCount = 1000;

// Filled once by makeReplayFolder and then read by both benchmarks, so both go through the same
// files in the same order.
std::vector<fs::path>& replayFiles() {
    static std::vector<fs::path> files;
    return files;
}

// A replay shaped like a recorded one: two pilots, then 131 one-byte and 20 eight-byte events.
std::vector<uint8_t> syntheticReplay() {
    ByteWriter out;
    for (const std::string name : {"Crystal", "Shirro"}) {
        std::vector<uint8_t> record(428, 0);
        std::copy(name.begin(), name.end(), record.begin() + 4);
        record[27] = name == "Crystal" ? 0 : 9;
        for (size_t i = 0; i < record.size(); ++i) {
            // The mask is the low byte of the index plus the record's length, 428: at index 4 it
            // is 432 & 0xFF = 0xB0, which turns the 'C' (0x43) of the first name into 0xF3. The
            // 168 zeros that follow are written unmasked.
            out.u8(static_cast<uint8_t>(record[i] ^ ((i + 428) & 0xFF)));
        }
        for (int i = 0; i < 168; ++i) {
            out.u8(0);
        }
    }
    for (int i = 0; i < 27; ++i) {
        out.u8(0);
    }
    out.u8(0x20);
    out.u16(0x194A);
    out.u8(0);
    out.u8(0);
    for (int i = 0; i < 151; ++i) {
        out.u32(static_cast<uint32_t>(i * 7));
        // True for 0, 8 and so on up to 144. The byte written next goes with the length of the
        // data: 18 comes before eight bytes, 2 before one, so the two must be changed together.
        bool wide = i % 8 == 0;
        out.u8(wide ? 18 : 2);
        out.u8(static_cast<uint8_t>(i & 1));
        for (int b = 0; b < (wide ? 8 : 1); ++b) {
            out.u8(static_cast<uint8_t>(b));
        }
    }
    return std::move(out.data());
}

fs::path makeReplayFolder() {
    fs::path dir = fs::temp_directory_path() / ("wisp-bench-replays-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fixture = fs::path(WISP_FIXTURES_DIR) / "crystal-shirro.rec";
    // The recorded replay is used when it is there, the synthetic one otherwise. The figures
    // depend on which it was, so the source and its size are printed.
    std::vector<uint8_t> bytes =
        fs::exists(fixture) ? readFile(fixture, Replay::maxFileSize) : syntheticReplay();
    std::printf("Replay source: %s (%zu bytes)\n", fs::exists(fixture) ? fixture.c_str() : "synthetic",
                bytes.size());
    char name[32];
    for (int i = 0; i < replayCount; ++i) {
        std::snprintf(name, sizeof name, "R%04d.rec", i);
        // Every file holds the same bytes, so the work per replay is equal and only the names
        // differ, R0000.rec to R0999.rec.
        writeFileAtomic(dir / name, bytes);
        replayFiles().push_back(dir / name);
    }
    return dir;
}

// The baseline of the ratio: the same files read under the same size limit, with nothing parsed.
// The sizes are summed so that the reads have a result in use.
void readAllBytes(benchmark::State& state) {
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& file : replayFiles()) {
            total += readFile(file, Replay::maxFileSize).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(replayFiles().size()));
}
BENCHMARK(readAllBytes)->Unit(benchmark::kMillisecond);

void loadAllReplays(benchmark::State& state) {
    for (auto _ : state) {
        size_t events = 0;
        for (const auto& file : replayFiles()) {
            // Starts from the path, so this time holds the reading as well as the parsing; a ratio
            // of 1 in main would mean that parsing cost nothing.
            events += Replay::loadReplay(file).events().size();
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(replayFiles().size()));
}
BENCHMARK(loadAllReplays)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the two can be compared after the run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Leaves out the aggregates reported with repetitions, which are not times of a run.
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
    // Comes after the argument check, so a mistyped option leaves no folder behind, and before the
    // run, since both benchmarks need the list it fills.
    const fs::path dir = makeReplayFolder();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(dir, ec);

    auto read = reporter.realTime.find("readAllBytes");
    auto load = reporter.realTime.find("loadAllReplays");
    // Without both times there is no ratio, as when a filter picks one benchmark, and a zero
    // baseline can't be divided by. With 12 ms to read and 30 ms to load, the line says 2.50.
    if (read != reporter.realTime.end() && load != reporter.realTime.end() && read->second > 0) {
        std::printf(
            "Loading %d replays takes %.2f times as long as reading their bytes (target: at most 3)\n",
            replayCount, load->second / read->second);
    }
    return 0;
}
