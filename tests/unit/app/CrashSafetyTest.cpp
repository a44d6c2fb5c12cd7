#include "dosbox/DOSBoxConf.h"

#include "fakes/TestSupport.h"
#include "gamedata/OMFConf.h"
#include "settings/WispConf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::readText;

// The four files Wisp writes before every launch, in one of two versions: the settings
// (the game folder's name), SETUP.CFG (one or two players), omf.conf (sound card) and
// omfMap.map (DOSBox or DOSBox Staging key codes).
void writeAll(const fs::path& dir, bool second) {
    WispConf settings(dir / "wispcfg.json");
    settings.setOmfPath((dir / (second ? "gameB" : "gameA")).string());
    settings.setStagingCompat(second);
    settings.save();
    static const std::vector<uint8_t> setup(296, 0); // a whole SETUP.CFG, every value 0
    OMFConf(setup).writeFile(dir / "SETUP.CFG", !second);
    DOSBoxConf conf([](const fs::path& omf) { return omf.filename() == "gameB"; }, dir);
    conf.writeConfFiles(settings);
}

const char* const kFiles[] = {"wispcfg.json", "SETUP.CFG", "omf.conf", "omfMap.map"};

std::vector<std::string> contents(const fs::path& dir) {
    std::vector<std::string> out;
    for (const char* name : kFiles) {
        out.push_back(readText(dir / name));
    }
    return out;
}

// The files in `dir` other than the four, by the file each was to become (its name starts
// with "." and that file's name); -1 for one of no file's.
std::map<int, size_t> temporaries(const fs::path& dir) {
    std::map<int, size_t> count;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        int owner = -1;
        for (int i = 0; i < 4; ++i) {
            if (name == kFiles[i]) {
                owner = -2;
            } else if (name.size() > 1 && name[0] == '.' && name.substr(1).starts_with(kFiles[i]) &&
                       name[1 + std::strlen(kFiles[i])] == '.') {
                owner = i;
            }
        }
        if (owner != -2) {
            ++count[owner];
        }
    }
    return count;
}

// A writer killed with SIGKILL at any moment leaves each file whole, old or new, never cut
// short or mixed, and the next write clears what the killed one left behind.
TEST(CrashSafetyTest, FilesKilledMidWriteAreTheOldOrTheNewContent) {
    test::TempDir versions;
    fs::create_directories(versions.path() / "a");
    fs::create_directories(versions.path() / "b");
    writeAll(versions.path() / "a", false);
    writeAll(versions.path() / "b", true);
    std::vector<std::string> first = contents(versions.path() / "a");
    std::vector<std::string> second = contents(versions.path() / "b");
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_NE(first[i], second[i]) << kFiles[i] << ": the versions must differ";
        ASSERT_FALSE(first[i].empty()) << kFiles[i];
    }

    // The files are written inside the game folder names' folder, so that the paths in
    // them are the same in both versions of the test folder.
    test::TempDir dir;
    writeAll(dir.path(), false);
    first = contents(dir.path());
    writeAll(dir.path(), true);
    second = contents(dir.path());

    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int killedMidWay = 0;
    for (int round = 0; round < 150; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            (void)!::write(ready[1], "r", 1);
            for (bool second = round % 2 == 0;; second = !second) {
                writeAll(dir.path(), second);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        std::vector<std::string> now = contents(dir.path());
        for (size_t i = 0; i < now.size(); ++i) {
            ASSERT_TRUE(now[i] == first[i] || now[i] == second[i])
                << kFiles[i] << " after round " << round << " is neither version (" << now[i].size()
                << " bytes)";
        }
        // A killed write leaves at most one temporary file; the next write of the same file
        // clears it.
        std::map<int, size_t> left = temporaries(dir.path());
        for (const auto& [owner, count] : left) {
            ASSERT_NE(owner, -1) << "a file of no writer's after round " << round;
            ASSERT_LE(count, 1u) << kFiles[owner] << " after round " << round;
        }
        killedMidWay += left.empty() ? 0 : 1;
    }
    writeAll(dir.path(), false);
    EXPECT_TRUE(temporaries(dir.path()).empty());
    EXPECT_EQ(contents(dir.path()), first);
    // Not a condition of the test, which holds either way: how often a write was cut short.
    RecordProperty("KilledMidWrite", killedMidWay);
}

} // namespace
} // namespace wisp
