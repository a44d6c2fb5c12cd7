/*
 * Reads a pilot file front to back in its constructor and fills in what passes a plausibility
 * test, leaving the rest empty. The pilot's own fields come first, through a PilotRecord over the
 * start of the bytes; the opponents, palette and photo follow only when the block is whole and the
 * opponent counts make sense. The first obstacle is put in problem and ends the reading, so fields
 * filled before it stay usable. The text methods turn the optional fields into display strings and
 * need no check by the caller.
 */
#include "gamedata/PilotFile.h"

#include "gamedata/PilotRecord.h"
#include "gamedata/Replay.h"
#include "platform/Bytes.h"

#include <algorithm>

namespace wisp {

namespace {

// Opponent records: the first 24 bytes of a pilot's player part.
constexpr size_t opponentNameSize = 18;
constexpr size_t opponentRankOffset = 22;
constexpr size_t opponentHarOffset = 23;

// A name or title the game could have written: printable ASCII, not only spaces.
std::optional<std::string> sensibleText(const std::string& text, bool emptyAllowed) {
    if (text.empty()) {
        return emptyAllowed ? std::optional<std::string>(text) : std::nullopt;
    }
    // Works whether char is signed or not: a byte from 0x80 up is either negative or above 0x7E,
    // and fails one of the bounds.
    const bool printable =
        std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
    if (!printable || blank) {
        return std::nullopt;
    }
    return text;
}

// An id that passes is a valid index into Replay::harNames, which harText relies on.
std::optional<int> sensibleHar(uint8_t id) {
    if (id >= Replay::harNames.size()) {
        return std::nullopt;
    }
    return id;
}

std::optional<uint32_t> sensibleCount(uint32_t n) {
    return n <= PilotFile::maxFights ? std::optional<uint32_t>(n) : std::nullopt;
}

// Stops at the first zero byte; a name that fills its whole field needs no zero.
std::string textOf(std::span<const uint8_t> bytes) {
    std::string result;
    for (uint8_t b : bytes) {
        if (b == 0) {
            break;
        }
        result.push_back(static_cast<char>(b));
    }
    return result;
}

} // namespace

PilotFile::PilotFile(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        problem = "The file is empty";
        return;
    }
    // A file of 428 to 447 bytes still holds a whole pilot record, so its fields are read although
    // problem is already set; the test of problem further down then ends the reading.
    if (bytes.size() < blockSize) {
        problem = "The file is cut short: " + std::to_string(bytes.size()) + " bytes, a pilot needs " +
                  std::to_string(blockSize);
        if (bytes.size() < PilotRecord::size) {
            return;
        }
    }
    const PilotRecord record(bytes);
    name = sensibleText(record.text(PilotRecord::nameOffset, PilotRecord::nameSize), false);
    harId = sensibleHar(record.u8(PilotRecord::harIdOffset));
    wins = sensibleCount(record.u16(PilotRecord::winsOffset));
    losses = sensibleCount(record.u16(PilotRecord::lossesOffset));
    // Seen as signed, stored values from 0x80000000 up become negative and are refused with the
    // other implausible sums.
    const auto cash = static_cast<int32_t>(record.u32(PilotRecord::moneyOffset));
    if (cash >= 0 && cash <= maxMoney) {
        money = cash;
    }
    tournament =
        sensibleText(record.text(PilotRecord::tournamentTitleOffset, PilotRecord::tournamentTitleSize), true);
    // From here tournament has three states: a text names it, an empty text means there is none,
    // and no value means the bytes were not sensible. rankText tells the last two apart.
    if (tournament && tournament->empty()) {
        // A pilot between tournaments may still name the tournament's file.
        auto file = sensibleText(
            record.text(PilotRecord::tournamentFileOffset, PilotRecord::tournamentFileSize), true);
        tournament = file;
    }
    const uint16_t count = record.u16(PilotRecord::opponentsOffset);
    const uint16_t ranked = record.u16(PilotRecord::rankedOpponentsOffset);
    const uint8_t place = record.u8(PilotRecord::rankOffset);
    const bool countsSensible = count <= maxOpponents && ranked <= count;
    // The pilot takes a place too: with 10 ranked opponents there are 11 places, and 1 to 11 are
    // accepted. rank and places are set together, so rankText may read places whenever rank is
    // set.
    if (tournament && !tournament->empty() && countsSensible && place >= 1 && place <= ranked + 1) {
        rank = place;
        places = ranked + 1;
    }
    if (!problem.empty()) {
        return;
    }
    if (!countsSensible) {
        problem = "The number of opponents is not one the game writes";
        return;
    }

    ByteReader in(bytes);
    in.skip(blockSize);
    // The count has passed its limit by now, so this is at most 256 * 68 = 17408 bytes.
    const size_t opponentBytes = count * opponentSize;
    if (in.remaining() < opponentBytes) {
        problem = "The file is cut short in its opponents";
        return;
    }
    std::vector<uint8_t> block(opponentBytes);
    auto scrambled = in.bytes(opponentBytes);
    std::copy(scrambled.begin(), scrambled.end(), block.begin());
    // Ten opponents take 680 bytes, 0x2A8, so their key starts at 0xA8. The work is done on a copy
    // because the input is read-only.
    unscramble(block, static_cast<uint8_t>(opponentBytes & 0xFF));
    opponents.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::span<const uint8_t> one =
            std::span<const uint8_t>(block).subspan(i * opponentSize, opponentSize);
        // Each record gets an entry even when none of its fields is sensible, so positions in the
        // list match those in the file.
        Opponent& opponent = opponents.emplace_back();
        opponent.name = sensibleText(textOf(one.first(opponentNameSize)), false);
        opponent.harId = sensibleHar(one[opponentHarOffset]);
        if (one[opponentRankOffset] >= 1 && one[opponentRankOffset] <= ranked + 1) {
            opponent.rank = one[opponentRankOffset];
        }
    }
    if (in.remaining() < paletteSize + 4) {
        problem = "The file is cut short before the pilot's photo";
        return;
    }
    in.skip(paletteSize + 4);
    // Only the presence of at least one more byte is tested; the photo itself is not decoded.
    hasPhoto = !in.atEnd();
    if (!hasPhoto) {
        problem = "The file ends before the pilot's photo";
    }
}

PilotFile PilotFile::load(const std::filesystem::path& file) {
    try {
        return PilotFile(readFile(file, maxFileSize));
    } catch (const FileTooLarge&) {
        // Only the first block is read here, enough for the pilot's own fields, so opponents stays
        // empty and hasPhoto false. The size message replaces whatever the constructor said about
        // the missing rest.
        PilotFile pilot(readFile(file, blockSize, Overflow::TRUNCATE));
        pilot.problem = "The file is larger than " + std::to_string(maxFileSize / 1024) + " KB";
        return pilot;
    }
}

std::string PilotFile::nameText() const {
    return name.value_or("Unknown pilot");
}

std::string PilotFile::harText() const {
    return harId ? std::string(Replay::harNames[static_cast<size_t>(*harId)]) : "HAR unknown";
}

std::string PilotFile::rankText() const {
    if (rank) {
        return "Rank " + std::to_string(*rank) + " of " + std::to_string(*places);
    }
    if (tournament && tournament->empty()) {
        return "No tournament";
    }
    return "Rank unknown";
}

std::string PilotFile::recordText() const {
    const std::string won = wins ? std::to_string(*wins) : "?";
    const std::string lost = losses ? std::to_string(*losses) : "?";
    // With just one count known the other shows as a question mark: "12 won, ? lost".
    if (!wins && !losses) {
        return "Record unknown";
    }
    return won + " won, " + lost + " lost";
}

std::string PilotFile::moneyText() const {
    if (!money) {
        return "Money unknown";
    }
    // Built in two steps: GCC 12 at -O3 warns falsely (-Wrestrict) about "$" + a temporary.
    std::string text = "$";
    text += std::to_string(*money);
    return text;
}

} // namespace wisp
