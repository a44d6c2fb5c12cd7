/*
 * Turns the bytes of a replay file into match options and, if asked, a list of events. The
 * constructor does all the parsing: two pilot blocks, the option bits, then the variable-length
 * event records, which are walked once for checking and counting before any is stored. The two
 * load functions supply it with bytes and the file's time, and differ in how they treat damaged or
 * oversized files. The name getters look up the stored numbers in fixed tables when called.
 */
#include "gamedata/Replay.h"

#include "gamedata/PilotRecord.h"
#include "platform/Bytes.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

namespace wisp {

namespace {

constexpr size_t pilotBlockRestSize = 167;

// Payload sizes by event id. Ids from 0x60 up carry 10 bytes; the rest of the ids the game
// does not list carry one.
constexpr std::array<uint8_t, 256> payloadSizes = [] {
    // The order of the assignments matters: the general rule fills the whole table first, then the
    // listed ids overwrite their entries.
    std::array<uint8_t, 256> sizes{};
    for (size_t id = 0; id < sizes.size(); ++id) {
        sizes[id] = id < 0x60 ? 1 : 10;
    }
    for (size_t id : {0, 11, 12, 16, 17, 19}) {
        sizes[id] = 0;
    }
    sizes[14] = 2;
    sizes[21] = 3;
    sizes[7] = 4;
    for (size_t id : {4, 10, 18}) {
        sizes[id] = 8;
    }
    sizes[15] = 20;
    sizes[6] = 60;
    sizes[20] = 144;
    return sizes;
}();

bool isAsciiLetterOrDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Pilot {
    std::string name;
    int32_t harId = 0;
};

// One player's block: the scrambled pilot record, the rest of the block and the portrait
// flag. The name ends before the first character that is not a letter or a digit.
Pilot readPilot(ByteReader& in) {
    // The three reads together must consume the whole block, 428 + 167 + 1 = 596 bytes, because
    // the second player's block is read from where the first one ends.
    PilotRecord record(in.bytes(PilotRecord::size));
    in.skip(pilotBlockRestSize);
    in.skip(1); // portrait flag
    Pilot pilot;
    for (size_t i = PilotRecord::nameOffset; i < PilotRecord::nameOffset + PilotRecord::nameSize; ++i) {
        uint8_t c = record.u8(i);
        if (!isAsciiLetterOrDigit(c)) {
            break;
        }
        pilot.name.push_back(static_cast<char>(c));
    }
    // The record's HAR byte is signed: its sign reaches harId.
    // NOLINTNEXTLINE(bugprone-signed-char-misuse)
    pilot.harId = static_cast<int8_t>(record.u8(PilotRecord::harIdOffset));
    return pilot;
}

template <size_t N> std::string_view nameAt(const std::array<std::string_view, N>& table, int32_t index) {
    // The negative test comes first, since a negative index cast to `size_t` would turn into a
    // huge number.
    if (index < 0 || static_cast<size_t>(index) >= N) {
        return Replay::unknownName;
    }
    return table[static_cast<size_t>(index)];
}

struct EventWalk {
    size_t count = 0;
    int32_t lastTick = 0;
    std::string problem; // empty when the last record is whole
};

// Walks the event records from `offset` to the end without keeping them.
EventWalk walkEvents(std::span<const uint8_t> data, size_t offset) {
    EventWalk walk;
    while (offset < data.size()) {
        size_t left = data.size() - offset;
        // The header length is tested first so that the event id at `offset + 4` is read only when
        // it exists. An event with id 15 needs 6 + 20 = 26 bytes; with 25 left, the walk stops and
        // keeps the count and tick of the records before it.
        if (left < Replay::eventHeaderSize ||
            left < Replay::eventHeaderSize + Replay::payloadSize(data[offset + 4])) {
            walk.problem = "Replay event record at offset " + std::to_string(offset) + " is cut short";
            break;
        }
        // The tick is put together from its lowest byte up in unsigned arithmetic, so that a high
        // top byte is not shifted into the sign of an `int`.
        walk.lastTick = static_cast<int32_t>(static_cast<uint32_t>(data[offset]) |
                                             (static_cast<uint32_t>(data[offset + 1]) << 8) |
                                             (static_cast<uint32_t>(data[offset + 2]) << 16) |
                                             (static_cast<uint32_t>(data[offset + 3]) << 24));
        offset += Replay::eventHeaderSize + Replay::payloadSize(data[offset + 4]);
        ++walk.count;
    }
    return walk;
}

int64_t fileTimestamp(const std::filesystem::path& file) {
    return fileModifiedMillis(file);
}

} // namespace

size_t Replay::payloadSize(uint8_t extraFlag) {
    return payloadSizes[extraFlag];
}

Replay::Replay(std::span<const uint8_t> source, std::filesystem::path path, int64_t timestamp, Keep keep)
    : path_(std::move(path)), timestamp_(timestamp) {
    // The fixed reads below add up to exactly `headerSize`: 2 * 596 for the pilots, 27 skipped,
    // then 5 for the options, 1224 in all. A change to any skip shifts every event record after
    // it.
    if (source.size() < headerSize) {
        throw FormatError("Replay file is too short: " + std::to_string(source.size()) +
                          " bytes, its header needs " + std::to_string(headerSize));
    }
    ByteReader in(source);
    Pilot p1 = readPilot(in);
    Pilot p2 = readPilot(in);
    p1Name_ = std::move(p1.name);
    p1HarId_ = p1.harId;
    p2Name_ = std::move(p2.name);
    p2HarId_ = p2.harId;

    in.skip(4 + 4); // two 32-bit values
    in.skip(3);
    in.skip(5 * 2); // five 16-bit values
    in.skip(6);

    uint8_t stageByte = in.u8();
    // The stage is the high four bits: 0x34 gives stage 3 with rehit on. Values up to 15 can come
    // out, more than the stage table holds.
    selectedStage_ = stageByte >> 4;
    rehit_ = (stageByte & 0x04) != 0;
    uint16_t powerWord = in.u16();
    // Two bits give 0 to 3, which matches the four `roundNames`. A word of 0x1800 means "Best 2 of
    // 3" with hazards on.
    rounds_ = (powerWord >> 12) & 3;
    hazards_ = (powerWord & 0x0800) != 0;
    hyperMode_ = (in.u8() & 0x01) != 0;
    in.skip(1);

    // Validate and count first, so the list is allocated once and only for records that
    // are really there.
    EventWalk walk = walkEvents(source, in.position());
    eventCount_ = walk.count;
    lastTick_ = walk.lastTick;
    // A summary leaves before any event is stored, with the cut-off noted instead of thrown.
    if (keep == Keep::SUMMARY) {
        problem_ = std::move(walk.problem);
        return;
    }
    if (!walk.problem.empty()) {
        throw FormatError(walk.problem);
    }
    events_.reserve(walk.count);
    // The walk has already proved that every record is whole, so these reads end exactly at the
    // last byte. Both loops must keep using the same record layout.
    while (!in.atEnd()) {
        EventDescriptor& event = events_.emplace_back();
        event.timeCode = in.s32();
        event.extraFlag = in.u8();
        event.playerId = in.u8();
        size_t payload = payloadSize(event.extraFlag);
        // Without this test, `payload - 1` would wrap around for events that carry nothing. A
        // payload of one byte fills `flags` and leaves `extraData` empty.
        if (payload > 0) {
            event.flags = in.u8();
            auto rest = in.bytes(payload - 1);
            event.extraData.assign(rest.begin(), rest.end());
        }
    }
}

Replay Replay::loadReplay(const std::filesystem::path& file) {
    int64_t timestamp = fileTimestamp(file);
    std::vector<uint8_t> bytes = readFile(file, maxFileSize);
    return Replay(bytes, file, timestamp);
}

Replay Replay::loadSummary(const std::filesystem::path& file) {
    int64_t timestamp = fileTimestamp(file);
    try {
        std::vector<uint8_t> bytes = readFile(file, maxFileSize);
        return Replay(bytes, file, timestamp, Keep::SUMMARY);
    } catch (const FileTooLarge&) {
        // Given the header alone, the constructor finds no events, so the count and last tick stay
        // 0 and its problem text is empty until it is set below.
        std::vector<uint8_t> header = readFile(file, headerSize, Overflow::TRUNCATE);
        Replay replay(header, file, timestamp, Keep::SUMMARY);
        replay.problem_ = "The file is larger than " + std::to_string(maxFileSize / (1024 * 1024)) +
                          " MiB, so its events were not read";
        return replay;
    }
}

std::string_view Replay::stage() const {
    return nameAt(stageNames, selectedStage_);
}
std::string_view Replay::p1Har() const {
    return nameAt(harNames, p1HarId_);
}
std::string_view Replay::p2Har() const {
    return nameAt(harNames, p2HarId_);
}
std::string_view Replay::getRounds() const {
    return nameAt(roundNames, rounds_);
}

} // namespace wisp
