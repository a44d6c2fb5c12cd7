/*
 * Checks the replay reader against one recorded file and against replays put together byte by
 * byte. build writes two scrambled pilot blocks, the match options and then the events, which
 * appendEvent adds one at a time to ReplayBytes; parse hands the bytes straight to Replay. Bytes
 * the reader should skip carry patterns, so a wrong offset shows up as a wrong value. Events carry
 * no length of their own: the size follows from the event id, so one wrong size would shift
 * everything after it. The last test goes through the disk to check the path and the modification
 * time.
 */
#include "gamedata/Replay.h"

#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace wisp {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Sets a file's modification time to the millisecond. (The C++ library of MinGW sets whole
// seconds only, so Windows gets the system's own call.)
inline void setModificationTime(const std::filesystem::path& path,
                                std::chrono::sys_time<std::chrono::milliseconds> when) {
#ifdef _WIN32
    // FILETIME counts 100 ns steps since 1601-01-01.
    constexpr int64_t epochDifference = 116444736000000000LL;
    // A millisecond is 10000 steps of 100 ns, so 1709802303250 ms becomes 17098023032500000 steps
    // before the distance between the epochs is added.
    int64_t ticks = when.time_since_epoch().count() * 10000 + epochDifference;
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    // Writing attributes is all the access that setting a time needs, and OPEN_EXISTING makes a
    // missing file fail instead of creating it.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool set = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &time);
    // The handle is closed before the throw below, so a failure does not leave the file open.
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!set) {
        throw std::runtime_error("could not set the time of " + path.string());
    }
#else
    // The file clock may count from another epoch than the system clock, so the time is converted
    // and not just cast.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
#endif
}
using Event = Replay::EventDescriptor;

// What a hand-made replay holds; the bytes the reader skips are filled with a pattern.
struct ReplayBytes {
    std::string p1Name = "Alpha";
    uint8_t p1Har = 0;
    std::string p2Name = "Beta";
    uint8_t p2Har = 1;
    // The high four bits are the stage and bit 0x04 is rehit: 0x24 means stage 2 with rehit on.
    uint8_t stageByte = 0;
    // Bit 0x0800 switches the hazards and the two bits above it hold the rounds: 0x3800 gives
    // rounds 3 with hazards.
    uint16_t powerWord = 0;
    // Only the lowest bit matters to the tests, as hyper mode: 0x01 sets it and 0xFE does not.
    uint8_t optionByte = 0;
    std::vector<uint8_t> events;
};

// Writes 428 scrambled bytes and 168 filler bytes, 596 in all, so the second pilot starts at 596
// and the data after both at 1192. A name longer than its 18-byte field is cut.
void writePilotBlock(ByteWriter& out, const std::string& name, uint8_t har) {
    std::vector<uint8_t> record(428);
    for (size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    // Clears the name field first, because pattern bytes can be letters: byte 9 would be 9 * 13 +
    // 5 = 122, a "z", and "Alpha" would read as "Alphaz".
    std::fill(record.begin() + 4, record.begin() + 22, 0);
    std::copy(name.begin(), name.begin() + std::min<size_t>(name.size(), 18), record.begin() + 4);
    record[27] = har;
    for (size_t i = 0; i < record.size(); ++i) {
        // The key starts at 428 & 0xFF = 0xAC and grows by one with each byte, so the byte at 27
        // is combined with 0xC7.
        out.u8(static_cast<uint8_t>(record[i] ^ ((i + 428) & 0xFF)));
    }
    for (int i = 0; i < 168; ++i) {
        out.u8(static_cast<uint8_t>(0xA5 ^ i));
    }
}

std::vector<uint8_t> build(const ReplayBytes& r) {
    ByteWriter out;
    writePilotBlock(out, r.p1Name, r.p1Har);
    writePilotBlock(out, r.p2Name, r.p2Har);
    for (int i = 0; i < 27; ++i) { // 1192 to 1218
        out.u8(static_cast<uint8_t>(0x5A ^ i));
    }
    // This is byte 1219. The power word follows at 1220, the option byte at 1222 and one skipped
    // byte at 1223, so the events start at 1224.
    out.u8(r.stageByte);
    out.u16(r.powerWord);
    out.u8(r.optionByte);
    out.u8(0xEE);
    out.bytes(r.events);
    return std::move(out.data());
}

// An event is a 4-byte tick, the id and the player, then the payload. The payload counts up from
// 0x80, so its first byte, which the reader stores as flags, is 0x80 and the next one 0x81. Long
// payloads wrap round: the last of 144 bytes is 0x0F.
void appendEvent(std::vector<uint8_t>& events, int32_t tick, uint8_t id, uint8_t player, size_t payload) {
    ByteWriter out;
    out.u32(static_cast<uint32_t>(tick));
    out.u8(id);
    out.u8(player);
    for (size_t i = 0; i < payload; ++i) {
        out.u8(static_cast<uint8_t>(0x80 + i));
    }
    events.insert(events.end(), out.data().begin(), out.data().end());
}

Replay parse(const std::vector<uint8_t>& bytes) {
    return Replay(bytes, "test.rec", 0);
}

TEST(ReplayTest, ReadsAReplayTheGameRecorded) {
    const fs::path fixture = fs::path(WISP_FIXTURES_DIR) / "crystal-shirro.rec";
    if (!fs::exists(fixture)) {
        WISP_SKIP_UNLESS_CI("no fixture at " << fixture);
    }
    const Replay replay = Replay::loadReplay(fixture);
    EXPECT_EQ(replay.path(), fixture);
    EXPECT_EQ(replay.p1Name(), "Crystal");
    EXPECT_EQ(replay.p1HarId(), 0);
    EXPECT_EQ(replay.p1Har(), "Jaguar");
    EXPECT_EQ(replay.p2Name(), "Shirro");
    EXPECT_EQ(replay.p2HarId(), 9);
    EXPECT_EQ(replay.p2Har(), "Chronos");
    EXPECT_EQ(replay.selectedStage(), 2);
    EXPECT_EQ(replay.stage(), "Power Plant");
    EXPECT_EQ(replay.rounds(), 1);
    EXPECT_EQ(replay.getRounds(), "Best 2 of 3");
    EXPECT_TRUE(replay.hazards());
    EXPECT_FALSE(replay.rehit());
    EXPECT_FALSE(replay.hyperMode());
    ASSERT_EQ(replay.events().size(), 151u);
    EXPECT_EQ(replay.lastTick(), 1020);
    int32_t previous = 0;
    for (const auto& event : replay.events()) {
        EXPECT_TRUE(event.extraFlag == 2 || event.extraFlag == 18) << int(event.extraFlag);
        // Event 18 has 8 payload bytes and event 2 has one. The first goes into flags, which
        // leaves 7 and 0 bytes of extra data.
        EXPECT_EQ(event.extraData.size(), event.extraFlag == 18 ? 7u : 0u);
        EXPECT_GE(event.timeCode, previous);
        previous = event.timeCode;
    }
    const auto modified = std::chrono::file_clock::to_sys(fs::last_write_time(fixture));
    const int64_t expected =
        std::chrono::duration_cast<std::chrono::milliseconds>(modified.time_since_epoch()).count();
#ifdef _WIN32
    // MinGW's C++ library reads whole seconds; the replay keeps the milliseconds too.
    EXPECT_EQ(replay.timestamp() / 1000, expected / 1000);
#else
    EXPECT_EQ(replay.timestamp(), expected);
#endif
}

TEST(ReplayTest, PilotNamesEndAtTheFirstCharacterThatIsNotALetterOrDigit) {
    struct Case {
        std::string field;
        std::string name;
    };
    // The first field is given with its length, 11, because a plain literal would end at the zero
    // byte and the letters after it would not reach the file.
    const Case cases[]{
        {std::string("Crystal\0Xyz", 11), "Crystal"},
        {"Two Words", "Two"},
        {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"}, // all 18 bytes
        {"Ab-c", "Ab"},
        {"R2D2", "R2D2"},
        {"Zo\xC3\xAB", "Zo"}, // bytes beyond plain ASCII end the name too
        {"", ""},
        {" Lead", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayBytes r;
        r.p1Name = c.field;
        r.p2Name = c.field;
        const Replay replay = parse(build(r));
        EXPECT_EQ(replay.p1Name(), c.name);
        EXPECT_EQ(replay.p2Name(), c.name);
    }
}

TEST(ReplayTest, HarIdsAndStagesOutsideTheTablesShowUnknown) {
    struct Case {
        uint8_t harByte;
        int32_t harId;
        const char* har;
        uint8_t stageByte;
        const char* stage;
    };
    // Ids 0 to 10 have a HAR name and 11 is the first without one. The id is read as a signed
    // byte, so 0xFF becomes -1 and must not be used as an index. The stage comes from the high
    // half of its byte: 0x40 is stage 4, the last with a name, and 0x50 is already unknown.
    const Case cases[]{
        {0, 0, "Jaguar", 0x00, "Stadium"},      {9, 9, "Chronos", 0x20, "Power Plant"},
        {10, 10, "Wisp", 0x40, "Desert"},       {11, 11, "Unknown", 0x50, "Unknown"},
        {0xFF, -1, "Unknown", 0xF0, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.har);
        ReplayBytes r;
        r.p1Har = c.harByte;
        r.p2Har = c.harByte;
        r.stageByte = c.stageByte;
        const Replay replay = parse(build(r));
        EXPECT_EQ(replay.p1HarId(), c.harId);
        EXPECT_EQ(replay.p1Har(), c.har);
        EXPECT_EQ(replay.p2Har(), c.har);
        EXPECT_EQ(replay.stage(), c.stage);
    }
}

TEST(ReplayTest, SplitsTheMatchOptionBits) {
    struct Case {
        uint8_t stageByte;
        uint16_t powerWord;
        uint8_t optionByte;
        int32_t stage;
        bool rehit;
        int32_t rounds;
        const char* roundsText;
        bool hazards;
        bool hyper;
    };
    // Several rows set all the neighbouring bits to show that they are ignored. 0x1B has every low
    // bit but 0x04, so rehit is off; 0xE7FF lacks 0x0800 and 0x1000, which gives no hazards and
    // rounds 2.
    const Case cases[]{
        {0x24, 0x0000, 0x00, 2, true, 0, "Best of One", false, false},
        {0x20, 0x3800, 0x01, 2, false, 3, "Best 4 of 7", true, true},
        {0x1B, 0x1000, 0xFE, 1, false, 1, "Best 2 of 3", false, false},
        {0x3F, 0xE7FF, 0xFF, 3, true, 2, "Best 3 of 5", false, true},
        {0x00, 0x0800, 0x00, 0, false, 0, "Best of One", true, false},
    };
    for (const auto& c : cases) {
        // The byte is turned into an int because a stream would print it as a character.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.stageByte) << " " << c.powerWord);
        ReplayBytes r;
        r.stageByte = c.stageByte;
        r.powerWord = c.powerWord;
        r.optionByte = c.optionByte;
        const Replay replay = parse(build(r));
        EXPECT_EQ(replay.selectedStage(), c.stage);
        EXPECT_EQ(replay.rehit(), c.rehit);
        EXPECT_EQ(replay.rounds(), c.rounds);
        EXPECT_EQ(replay.getRounds(), c.roundsText);
        EXPECT_EQ(replay.hazards(), c.hazards);
        EXPECT_EQ(replay.hyperMode(), c.hyper);
    }
}

TEST(ReplayTest, EventPayloadLengthDependsOnTheEventId) {
    struct Case {
        uint8_t id;
        size_t payload;
    };
    const Case cases[]{
        {0, 0},  {2, 1},    {3, 1},  {4, 8},   {6, 60},   {7, 4},     {10, 8},
        {11, 0}, {12, 0},   {14, 2}, {15, 20}, {16, 0},   {17, 0},    {18, 8},
        {19, 0}, {20, 144}, {21, 3}, {22, 1},  {0x5F, 1}, {0x60, 10}, {0xFF, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.id));
        EXPECT_EQ(Replay::payloadSize(c.id), c.payload);

        // The event, then an ordinary one: the second only reads right if the first had
        // the right length.
        ReplayBytes r;
        appendEvent(r.events, 70000, c.id, 1, c.payload);
        // The negative tick checks that ticks are signed. It also shows that lastTick is the tick
        // of the last event and not the largest, since 70000 came before it.
        appendEvent(r.events, -5, 2, 0, 1);
        const Replay replay = parse(build(r));
        ASSERT_EQ(replay.events().size(), 2u);

        // An event without payload has no flags byte to read, so flags stays 0 and there is no
        // extra data.
        Event first{70000, c.id, 1, 0, {}};
        if (c.payload > 0) {
            first.flags = 0x80;
            for (size_t i = 1; i < c.payload; ++i) {
                first.extraData.push_back(static_cast<uint8_t>(0x80 + i));
            }
        }
        EXPECT_EQ(replay.events()[0], first);
        EXPECT_EQ(replay.events()[1], (Event{-5, 2, 0, 0x80, {}}));
        EXPECT_EQ(replay.lastTick(), -5);

        // The same record one byte short is a cut file.
        ReplayBytes cut;
        appendEvent(cut.events, 1, c.id, 0, c.payload);
        // Where the payload is empty, the byte removed is the player, so the cut falls inside the
        // event's header.
        cut.events.pop_back();
        EXPECT_THROW(parse(build(cut)), FormatError);
    }
}

TEST(ReplayTest, AReplayWithoutEventsHasLastTickZero) {
    const auto bytes = build(ReplayBytes{});
    // Ties headerSize to the layout written by build: with no events, the header is the whole
    // file.
    ASSERT_EQ(bytes.size(), Replay::headerSize);
    const Replay replay = parse(bytes);
    EXPECT_TRUE(replay.events().empty());
    EXPECT_EQ(replay.lastTick(), 0);
    EXPECT_EQ(replay.p1Name(), "Alpha");
    EXPECT_EQ(replay.p2Name(), "Beta");
}

TEST(ReplayTest, CutFilesAreErrors) {
    const auto whole = build(ReplayBytes{});
    // 595 bytes stop one short of the end of the first 596-byte pilot block, and the last size
    // lacks just the final header byte.
    for (size_t size : {size_t{0}, size_t{1}, size_t{595}, Replay::headerSize - 1}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(parse(cut), FormatError);
    }
    // An event header takes 6 bytes, so 1 and 5 are the smallest and largest remainders that
    // cannot hold one.
    for (size_t extra : {1, 5}) { // not even a whole event header
        SCOPED_TRACE(extra);
        auto bytes = whole;
        bytes.resize(bytes.size() + extra, 2);
        EXPECT_THROW(parse(bytes), FormatError);
    }
}

TEST(ReplayTest, LoadsFilesWithTheirModificationTime) {
    TempDir dir;
    ReplayBytes r;
    r.p1Name = "Crystal";
    appendEvent(r.events, 42, 18, 1, 8);
    const auto file = dir.path() / "MATCH.REC";
    writeFileAtomic(file, build(r));
    // 2024-03-07 09:05:03.250 UTC
    const std::chrono::sys_time<std::chrono::milliseconds> when{std::chrono::milliseconds(1709802303250)};
    setModificationTime(file, when);

    const Replay replay = Replay::loadReplay(file);
    EXPECT_EQ(replay.path(), file);
    // The 250 ms at the end must survive, so a time read in whole seconds would fail here.
    EXPECT_EQ(replay.timestamp(), 1709802303250);
    EXPECT_EQ(replay.p1Name(), "Crystal");
    EXPECT_EQ(replay.lastTick(), 42);

    // A missing file and a short one are different errors: the first is tested as a runtime_error,
    // the second has to be a FormatError.
    EXPECT_THROW(Replay::loadReplay(dir.path() / "missing.rec"), std::runtime_error);
    const auto shortFile = dir.path() / "short.rec";
    writeFileAtomic(shortFile, std::string_view("too short"));
    EXPECT_THROW(Replay::loadReplay(shortFile), FormatError);
}

} // namespace
} // namespace wisp
