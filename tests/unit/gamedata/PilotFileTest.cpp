/*
 * Checks how a pilot file's bytes become the texts a user reads, and what is still shown when the
 * bytes are damaged. cases builds files from test::PilotSpec, then cuts them or changes single
 * scrambled bytes, and one test compares every text with the expected one. Damaged contents do not
 * make the constructor throw: a field that makes no sense gets an "unknown" text, and a fault of
 * the file as a whole goes into problem. Only a file that is missing altogether is tested to
 * throw, from PilotFile::load.
 */
#include "gamedata/PilotFile.h"

#include "fakes/PilotFiles.h"
#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wisp {
namespace {

using test::makePilotFile;
using test::PilotSpec;

// Flips the unscrambled byte at `offset` of the pilot block to `value`.
std::vector<uint8_t> withBlockByte(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    // The key byte depends on the position, so the value is scrambled for its own offset. For
    // offset 26 the key is 0xAC + 26 = 0xC6, and the value 9 is stored as 0xCF. The offset must
    // lie inside bytes.
    bytes[offset] = static_cast<uint8_t>(value ^ ((0xAC + offset) & 0xFF));
    return bytes;
}

// The tournament has two empty states: an empty string means the file names none, while nullopt
// means the field could not be read. opponents is the number of records expected in the list, not
// the count stored in the file.
struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string name, har, rank, record, money;
    std::optional<std::string> tournament;
    size_t opponents;
    std::string problem; // beginning of the problem; empty: a whole file
};

std::vector<Case> cases() {
    PilotSpec fresh;
    fresh.name = "Crystal";
    fresh.harId = 0;
    PilotSpec between = test::midTournament();
    between.tournament.clear(); // only the file of the tournament is named
    between.opponents.clear();
    between.rankedOpponents = 0;
    const std::vector<uint8_t> mid = makePilotFile(test::midTournament());
    PilotSpec noPhoto = test::midTournament();
    noPhoto.photo = false;
    PilotSpec tooMany = test::midTournament();
    tooMany.rankedOpponents = 7; // more ranked than there are
    // Each field is spoiled on its own, and the expected texts show that they are judged one by
    // one: 60000 wins turn into "?" while the 3 losses stay, and all three opponents are still
    // read.
    PilotSpec noise = test::midTournament();
    noise.name = "\x01\x02\x03";
    noise.harId = 200;
    noise.wins = 60000;
    noise.money = -5;
    noise.tournament = "Open\x7F";
    // At 300 bytes the pilot record is incomplete and nothing of it is used, not even the name. At
    // 440 bytes the record is whole and just the opponents are lost. In the last case the bytes
    // 0x10 and 0x27 at 246 and 247 form the little-endian count 0x2710, which is 10000, far more
    // than the file holds, so no opponent is read and the rank is unknown.
    return {
        {"fresh pilot", makePilotFile(fresh), "Crystal", "Jaguar", "No tournament", "0 won, 0 lost", "$0",
         std::string(), 0, ""},
        {"mid-tournament with opponents", mid, "Crystal Devroe", "Electra", "Rank 2 of 4", "12 won, 3 lost",
         "$45000", std::string("North American Open"), 3, ""},
        {"between tournaments, only the tournament's file", makePilotFile(between), "Crystal Devroe",
         "Electra", "Rank unknown", "12 won, 3 lost", "$45000", std::string("NORTH_AM.TRN"), 0, ""},
        {"empty",
         {},
         "Unknown pilot",
         "HAR unknown",
         "Rank unknown",
         "Record unknown",
         "Money unknown",
         std::nullopt,
         0,
         "The file is empty"},
        {"cut inside the pilot record", std::vector<uint8_t>(mid.begin(), mid.begin() + 300), "Unknown pilot",
         "HAR unknown", "Rank unknown", "Record unknown", "Money unknown", std::nullopt, 0,
         "The file is cut short: 300 bytes"},
        {"cut after the pilot record", std::vector<uint8_t>(mid.begin(), mid.begin() + 440), "Crystal Devroe",
         "Electra", "Rank 2 of 4", "12 won, 3 lost", "$45000", std::string("North American Open"), 0,
         "The file is cut short: 440 bytes"},
        {"cut in the opponents", std::vector<uint8_t>(mid.begin(), mid.begin() + 448 + 100), "Crystal Devroe",
         "Electra", "Rank 2 of 4", "12 won, 3 lost", "$45000", std::string("North American Open"), 0,
         "The file is cut short in its opponents"},
        {"without a photo", makePilotFile(noPhoto), "Crystal Devroe", "Electra", "Rank 2 of 4",
         "12 won, 3 lost", "$45000", std::string("North American Open"), 3,
         "The file ends before the pilot's photo"},
        {"more ranked opponents than opponents", makePilotFile(tooMany), "Crystal Devroe", "Electra",
         "Rank unknown", "12 won, 3 lost", "$45000", std::string("North American Open"), 0,
         "The number of opponents"},
        {"rank past the last place", withBlockByte(mid, 26, 9), "Crystal Devroe", "Electra", "Rank unknown",
         "12 won, 3 lost", "$45000", std::string("North American Open"), 3, ""},
        {"noise in every field", makePilotFile(noise), "Unknown pilot", "HAR unknown", "Rank unknown",
         "? won, 3 lost", "Money unknown", std::nullopt, 3, ""},
        {"random HAR (255)", withBlockByte(mid, 27, 255), "Crystal Devroe", "HAR unknown", "Rank 2 of 4",
         "12 won, 3 lost", "$45000", std::string("North American Open"), 3, ""},
        {"thousands of opponents", withBlockByte(withBlockByte(mid, 246, 0x10), 247, 0x27), "Crystal Devroe",
         "Electra", "Rank unknown", "12 won, 3 lost", "$45000", std::string("North American Open"), 0,
         "The number of opponents"},
    };
}

TEST(PilotFileTest, ReadsWhatThePilotFileSaysAndNothingThatDoesNotDecode) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const PilotFile file(c.bytes);
        EXPECT_EQ(file.nameText(), c.name);
        EXPECT_EQ(file.harText(), c.har);
        EXPECT_EQ(file.rankText(), c.rank);
        EXPECT_EQ(file.recordText(), c.record);
        EXPECT_EQ(file.moneyText(), c.money);
        EXPECT_EQ(file.tournament, c.tournament);
        EXPECT_EQ(file.opponents.size(), c.opponents);
        // An empty text is a prefix of everything, so a whole file needs an exact comparison of
        // its own.
        if (c.problem.empty()) {
            EXPECT_EQ(file.problem, "");
        } else {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // "begins with" check.
            EXPECT_EQ(file.problem.rfind(c.problem, 0), 0u) << file.problem;
        }
    }
}

TEST(PilotFileTest, OpponentsAreUnscrambledWithTheirOwnKey) {
    const PilotFile file(makePilotFile(test::midTournament()));
    // The loop below indexes three opponents, so a shorter list has to end the test here.
    ASSERT_EQ(file.opponents.size(), 3u);
    const char* names[] = {"Steffan", "Milano", "Shirro"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(file.opponents[i].name, names[i]);
        EXPECT_EQ(file.opponents[i].rank, static_cast<int>(i + 1));
        EXPECT_EQ(file.opponents[i].harId, static_cast<int>(i));
    }
    EXPECT_TRUE(file.hasPhoto);
}

TEST(PilotFileTest, AHugeFileIsReadOnlyUpToItsPilotBlock) {
    test::TempDir dir;
    std::vector<uint8_t> bytes = makePilotFile(test::midTournament());
    // Ten bytes over the limit is enough to be refused as a whole, yet the pilot block at the
    // start is still decoded and its name shown beside the problem.
    bytes.resize(PilotFile::maxFileSize + 10, 0x55);
    writeFileAtomic(dir / "HUGE.CHR", bytes);
    const PilotFile file = PilotFile::load(dir / "HUGE.CHR");
    EXPECT_EQ(file.nameText(), "Crystal Devroe");
    EXPECT_EQ(file.problem, "The file is larger than 1024 KB");
    EXPECT_THROW(PilotFile::load(dir / "MISSING.CHR"), std::runtime_error);
}

} // namespace
} // namespace wisp
