/*
 * Checks the keeper that copies changed pilot files from a game folder into a folder of their own
 * and can put a copy back. Each test writes files into game, runs pass or keepChanged, and looks
 * at the copies through copiesOf, newest first. The fixture owns the clock the keeper reads, so
 * the times of copies follow from the test and not from the machine. Other tests add odd files, a
 * write that fails half way, a leftover temporary file, and restoring with and without DOSBox
 * running.
 */
#include "gamedata/PilotKeeper.h"

#include "fakes/PilotFiles.h"
#include "fakes/TestSupport.h"
#include "gamedata/PilotFile.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wisp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The number of wins serves as a mark: files with different wins differ in their bytes, so a copy
// can be matched to the write it came from.
std::vector<uint8_t> pilotWithWins(uint16_t wins) {
    test::PilotSpec spec = test::midTournament();
    spec.wins = wins;
    return test::makePilotFile(spec);
}

// Members are built in the order they are declared: game and keeper need dir, and the keeper's
// clock reads now through this. Changing now in a test therefore changes the time the keeper sees.
class PilotKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(game); }

    // Each pass a second later than the one before: copies get names of their own.
    PilotKeeper::PassReport pass() {
        now += 1s;
        return keeper.keepChanged(game);
    }
    // Index 0 is the newest copy. With too few copies, at throws and the test fails instead of
    // reading past the end.
    std::vector<uint8_t> copyBytes(const fs::path& name, size_t index) {
        return readFile(keeper.copiesOf(name).at(index).path, PilotFile::maxFileSize);
    }

    test::TempDir dir;
    fs::path game = dir / "game";
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'700'000'000s);
    PilotKeeper keeper{dir / "pilots", [this] { return now; }};
};

TEST_F(PilotKeeperTest, ACopyIsMadeOnlyWhenTheBytesChanged) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    EXPECT_EQ(pass().copied, 1);
    EXPECT_EQ(pass().copied, 0);
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    EXPECT_EQ(pass().copied, 1);
    // Back to bytes kept before, but not the newest copy's: kept again.
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    EXPECT_EQ(pass().copied, 1);
    const auto copies = keeper.copiesOf("PILOT.CHR");
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(1)); // newest first
    EXPECT_EQ(copyBytes("PILOT.CHR", 1), pilotWithWins(2));
    // The order is checked by time as well as by contents, and strictly, because each pass moved
    // the clock on by a second.
    EXPECT_GT(copies[0].when, copies[1].when);
    EXPECT_EQ(copies[0].path.parent_path(), dir / "pilots" / "PILOT.CHR");
}

TEST_F(PilotKeeperTest, AtMostThirtyCopiesTheOldestDroppedFirst) {
    // 35 different files leave the 30 latest, with wins 6 to 35. The newest is at index 0, so the
    // oldest one left, at index 29, has 35 - 29 = 6 wins.
    for (uint16_t wins = 1; wins <= 35; ++wins) {
        writeFileAtomic(game / "PILOT.CHR", pilotWithWins(wins));
        pass();
    }
    const auto copies = keeper.copiesOf("PILOT.CHR");
    ASSERT_EQ(copies.size(), PilotKeeper::maxCopies);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(35));
    EXPECT_EQ(copyBytes("PILOT.CHR", 29), pilotWithWins(6));
}

TEST_F(PilotKeeperTest, CopiesInTheSameMillisecondGetNamesOfTheirOwn) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    // keepChanged is called directly because pass would move the clock. Both copies get the same
    // time, and the later one must still be listed first.
    keeper.keepChanged(game);
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    keeper.keepChanged(game);
    ASSERT_EQ(keeper.copiesOf("PILOT.CHR").size(), 2u);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(2));
}

#ifndef _WIN32
// Left out on Windows, where both names would usually mean the same file.
TEST_F(PilotKeeperTest, TwoPilotsWhoseNamesDifferOnlyInCaseAreKeptApart) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    writeFileAtomic(game / "pilot.chr", pilotWithWins(2));
    EXPECT_EQ(pass().copied, 2);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(1));
    EXPECT_EQ(copyBytes("pilot.chr", 0), pilotWithWins(2));
    const auto pilots = keeper.pilots(game);
    ASSERT_EQ(pilots.size(), 2u);
}

TEST_F(PilotKeeperTest, OddFilesAreListedWithTheirReasonAndCopiedWhereTheyCanBeRead) {
    writeFileAtomic(game / "EMPTY.CHR", std::string_view());
    const std::vector<uint8_t> whole = pilotWithWins(1);
    writeFileAtomic(game / "SHORT.CHR", std::vector<uint8_t>(whole.begin(), whole.begin() + 50));
    // One byte over the limit is already too much.
    std::vector<uint8_t> huge(PilotFile::maxFileSize + 1, 0x42);
    writeFileAtomic(game / "HUGE.CHR", huge);
    fs::create_directories(game / "FOLDER.CHR");
    writeFileAtomic(dir / "elsewhere.bin", pilotWithWins(7));
    // A link is followed and the contents of its target are kept; a link without a target leaves
    // nothing to copy.
    fs::create_symlink(dir / "elsewhere.bin", game / "LINK.CHR");
    fs::create_symlink(dir / "nothing", game / "DANGLING.CHR");
    // Opening a pipe for reading can wait without end for a writer, so the keeper has to look at
    // the kind of file before it opens it.
    ASSERT_EQ(::mkfifo((game / "PIPE.CHR").c_str(), 0600), 0);
    writeFileAtomic(game / "caf\xff.chr", pilotWithWins(3));

    const PilotKeeper::PassReport report = pass();
    // A file that is refused for its size or kind is listed as a problem but does not count as a
    // failed copy.
    EXPECT_FALSE(report.copyFailed);
    EXPECT_EQ(copyBytes("EMPTY.CHR", 0), std::vector<uint8_t>());
    EXPECT_EQ(copyBytes("SHORT.CHR", 0).size(), 50u);
    EXPECT_EQ(copyBytes("LINK.CHR", 0), pilotWithWins(7));
    EXPECT_EQ(copyBytes("caf\xff.chr", 0), pilotWithWins(3));
    for (const char* name : {"HUGE.CHR", "FOLDER.CHR", "DANGLING.CHR", "PIPE.CHR"}) {
        EXPECT_TRUE(keeper.copiesOf(name).empty()) << name;
    }
    bool hugeSaid = false;
    for (const std::string& line : report.problems) {
        // The line is searched for, not expected at a fixed place, because other odd files may add
        // lines of their own.
        hugeSaid = hugeSaid || line == "HUGE.CHR is larger than 1024 KB: no copy is kept";
    }
    EXPECT_TRUE(hugeSaid);

    std::map<std::string, std::string> problems;
    for (const PilotKeeper::Pilot& pilot : keeper.pilots(game)) {
        problems[pilot.shownName] = pilot.problem;
    }
    EXPECT_EQ(problems.at("FOLDER.CHR"), "A folder, not a file");
    EXPECT_EQ(problems.at("DANGLING.CHR"), "A link to nothing");
    EXPECT_EQ(problems.at("PIPE.CHR"), "Not a plain file");
    // The byte 0xFF is not valid UTF-8, so the shown name has a question mark in its place, while
    // the copies above are still found under the real bytes.
    EXPECT_EQ(problems.at("caf?.chr"), "");
    EXPECT_EQ(problems.at("LINK.CHR"), "");
}

TEST_F(PilotKeeperTest, AFullDiskLeavesTheOldCopiesWholeAndSaysSo) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    pass();
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    // The disk takes no more than 100 bytes of any file written now.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the size limit raises SIGXFSZ, which would end the whole test program. With the
    // signal ignored, the write fails with an error the keeper can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering just the soft limit allows it to be raised again afterwards without special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const PilotKeeper::PassReport report = pass();
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are put back before the first check, so that a failing check
    // cannot leave them in force for later tests.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(report.copyFailed);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].rfind("No copy of PILOT.CHR could be kept: ", 0), 0u) << report.problems[0];
    ASSERT_EQ(keeper.copiesOf("PILOT.CHR").size(), 1u);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(1));
    // Nothing half-written is left beside the copies.
    size_t files = 0;
    // Counts every entry in the folder, including temporary files that copiesOf would not list.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "pilots" / "PILOT.CHR")) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // With room again, the next pass keeps it.
    EXPECT_EQ(pass().copied, 1);
}
#endif

TEST_F(PilotKeeperTest, ACopyCutByACrashBeforeItsRenameIsNeverTakenForACopy) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    pass();
    // A writer stopped between writing and renaming: half a copy under its temporary name.
    const fs::path folder = dir / "pilots" / "PILOT.CHR";
    const fs::path partial = folder / ".2023-11-14_22-13-25.000.CHR.99999.0.wisptmp";
    const std::vector<uint8_t> next = pilotWithWins(2);
    writeFileAtomic(partial, std::vector<uint8_t>(next.begin(), next.begin() + 100));
    // Makes the leftover an hour old by the real clock, like one from a writer that stopped long
    // ago. The keeper's clock is set to the real time below, so the two agree on its age.
    fs::last_write_time(partial, fs::file_time_type::clock::now() - 1h);
    ASSERT_EQ(keeper.copiesOf("PILOT.CHR").size(), 1u);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(1));
    // The next copy made clears what the stopped writer left.
    now = std::chrono::system_clock::now();
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    EXPECT_EQ(pass().copied, 1);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(keeper.copiesOf("PILOT.CHR").size(), 2u);
}

TEST_F(PilotKeeperTest, RestoreKeepsTheFileFirstSoThatItCanBeUndone) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    pass();
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    pass();
    // The game writes once more, after the last pass.
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(3));
#ifndef _WIN32
    fs::permissions(game / "PILOT.CHR",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // Copies are listed newest first, so back is the one with wins 1.
    const auto earliest = keeper.copiesOf("PILOT.CHR").back();
    // restore makes a copy of its own, and without pass the clock has to be moved on by hand.
    now += 1s;
    // The file with wins 3 was in no copy yet, so restore must save it before it overwrites it.
    // The last argument says whether DOSBox is running.
    keeper.restore(game, "PILOT.CHR", earliest.path, false);
    EXPECT_EQ(readFile(game / "PILOT.CHR", PilotFile::maxFileSize), pilotWithWins(1));
#ifndef _WIN32
    EXPECT_EQ(fs::status(game / "PILOT.CHR").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    // What the restore replaced is the newest copy: restoring it undoes the restore.
    ASSERT_EQ(keeper.copiesOf("PILOT.CHR").size(), 3u);
    EXPECT_EQ(copyBytes("PILOT.CHR", 0), pilotWithWins(3));
    keeper.restore(game, "PILOT.CHR", keeper.copiesOf("PILOT.CHR").front().path, false);
    EXPECT_EQ(readFile(game / "PILOT.CHR", PilotFile::maxFileSize), pilotWithWins(3));
}

TEST_F(PilotKeeperTest, RestoreIsRefusedWhileDosBoxRuns) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(1));
    pass();
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(2));
    try {
        keeper.restore(game, "PILOT.CHR", keeper.copiesOf("PILOT.CHR").front().path, true);
        ADD_FAILURE() << "restored while DOSBox runs";
    } catch (const PilotKeeper::Refused& e) {
        EXPECT_STREQ(e.what(), PilotKeeper::runningRefusal);
    }
    EXPECT_EQ(readFile(game / "PILOT.CHR", PilotFile::maxFileSize), pilotWithWins(2));
    // The count is still one, so the refusal comes before restore keeps the current file or writes
    // anything.
    EXPECT_EQ(keeper.copiesOf("PILOT.CHR").size(), 1u);
}

TEST_F(PilotKeeperTest, ADeletedPilotIsListedAndBroughtBack) {
    writeFileAtomic(game / "PILOT.CHR", pilotWithWins(4));
    pass();
    fs::remove(game / "PILOT.CHR");
    const auto pilots = keeper.pilots(game);
    ASSERT_EQ(pilots.size(), 1u);
    // The pilot is known from its copies alone, so the list has to join the game folder with the
    // folder of copies.
    EXPECT_FALSE(pilots[0].inGameFolder);
    EXPECT_EQ(pilots[0].fileName, "PILOT.CHR");
    keeper.restore(game, "PILOT.CHR", pilots[0].copies.front().path, false);
    EXPECT_EQ(readFile(game / "PILOT.CHR", PilotFile::maxFileSize), pilotWithWins(4));
    // There was no file to save before this restore, so no copy was added.
    EXPECT_EQ(keeper.copiesOf("PILOT.CHR").size(), 1u);
}

} // namespace
} // namespace wisp
