#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// What a tournament pilot file (.CHR) says of its pilot, read from its own bytes.
//
// The file begins with a 448-byte block, scrambled like a replay's pilot records: the pilot
// record (428 bytes) and 20 more. Then the tournament's opponents, 68 bytes each and
// scrambled with a key of their own that starts at the low byte of their total size; a
// 48-colour palette; a 32-bit value; the pilot's photo. A field that does not hold a
// sensible value is left empty (shown as unknown); reading never goes past the bytes given.
class PilotFile {
public:
    static constexpr size_t blockSize = 448;
    static constexpr size_t opponentSize = 68;
    // More opponents than the game keeps in a tournament means the count is not one.
    static constexpr size_t maxOpponents = 256;
    static constexpr size_t paletteSize = 48 * 3;
    // A pilot file is a few to a few tens of kilobytes: larger files are not read (or kept).
    static constexpr size_t maxFileSize = 1024 * 1024;
    // Counts beyond these are taken as noise.
    static constexpr uint32_t maxFights = 9999;
    static constexpr int64_t maxMoney = 99'999'999;

    struct Opponent {
        std::optional<std::string> name;
        std::optional<int> harId;
        std::optional<int> rank;
    };

    // Reads a whole file held in memory; never throws for its content.
    explicit PilotFile(std::span<const uint8_t> bytes);
    // Reads `file`; a file over maxFileSize is read up to there and says so in problem().
    // Throws std::runtime_error (the system's reason) when it cannot be read at all.
    static PilotFile load(const std::filesystem::path& file);

    std::optional<std::string> name;
    std::optional<int> harId;
    std::optional<uint32_t> wins;
    std::optional<uint32_t> losses;
    // Place in the tournament's ranking, and the number of ranked places (opponents and pilot).
    std::optional<int> rank;
    std::optional<int> places;
    std::optional<int64_t> money;
    // Empty when the pilot is in no tournament.
    std::optional<std::string> tournament;
    std::vector<Opponent> opponents;
    bool hasPhoto = false;
    // Why the file is not a whole pilot file; empty when it is.
    std::string problem;

    // For the list: "Jaguar", "Rank 3 of 11", "12 won, 3 lost", "$45000", "unknown" parts
    // where the file does not say.
    std::string harText() const;
    std::string rankText() const;
    std::string recordText() const;
    std::string moneyText() const;
    std::string nameText() const;
};

} // namespace wisp
