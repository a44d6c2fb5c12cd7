#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wisp {

// One match recorded by the game into a ".rec" file: who fought with which HAR, where, with
// which options, and the recorded events.
class Replay {
public:
    // One event record. `flags` is the first payload byte (0 when the event has no payload),
    // `extraData` the rest of the payload.
    struct EventDescriptor {
        int32_t timeCode = 0;
        uint8_t extraFlag = 0;
        uint8_t playerId = 0;
        uint8_t flags = 0;
        std::vector<uint8_t> extraData;

        bool operator==(const EventDescriptor&) const = default;
    };

    static constexpr std::array<std::string_view, 5> stageNames{"Stadium", "Danger Room", "Power Plant",
                                                                "Fire Pit", "Desert"};
    static constexpr std::array<std::string_view, 11> harNames{"Jaguar",   "Shadow",  "Thorn",    "Pyros",
                                                               "Electra",  "Katana",  "Shredder", "Flail",
                                                               "Gargoyle", "Chronos", "Wisp"};
    static constexpr std::array<std::string_view, 4> roundNames{"Best of One", "Best 2 of 3", "Best 3 of 5",
                                                                "Best 4 of 7"};
    // Shown for a stage, HAR or match length whose index lies outside its table.
    static constexpr std::string_view unknownName = "Unknown";

    // Size of the fixed part before the first event record.
    static constexpr size_t headerSize = 1224;
    // Bytes of an event record before its payload: tick, event id and player.
    static constexpr size_t eventHeaderSize = 6;

    // Replay files larger than this are not read whole: the game's own are a few kilobytes.
    static constexpr size_t maxFileSize = 16u * 1024 * 1024;

    // What a parsed replay keeps of its event records.
    enum class Keep {
        ALL_EVENTS, // every record; a record cut short is an error
        SUMMARY,    // only their number and the last tick; a record cut short is noted in problem()
    };

    // Payload bytes that follow the event header of an event with this id.
    static size_t payloadSize(uint8_t extraFlag);

    // Parses a whole replay file held in memory. Throws FormatError when it ends inside the
    // header, or, keeping all events, inside an event record.
    Replay(std::span<const uint8_t> source, std::filesystem::path path, int64_t timestamp,
           Keep keep = Keep::ALL_EVENTS);

    // Reads `file` and its time. Throws when the file cannot be read or is malformed, or is
    // larger than maxFileSize.
    static Replay loadReplay(const std::filesystem::path& file);

    // What a list of replays needs of `file`: the header, the number of events and the last
    // tick, without the events themselves. Events cut short, and a file larger than
    // maxFileSize (of which only the header is read), are noted in problem(). Throws when the
    // file cannot be read or ends inside the header.
    static Replay loadSummary(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }
    // Milliseconds since 1970-01-01 UTC; 0 when the file's time is unknown.
    int64_t timestamp() const { return timestamp_; }
    const std::string& p1Name() const { return p1Name_; }
    const std::string& p2Name() const { return p2Name_; }
    int32_t p1HarId() const { return p1HarId_; }
    int32_t p2HarId() const { return p2HarId_; }
    int32_t selectedStage() const { return selectedStage_; }
    int32_t rounds() const { return rounds_; }
    bool rehit() const { return rehit_; }
    bool hazards() const { return hazards_; }
    bool hyperMode() const { return hyperMode_; }
    // The event records; empty for a summary.
    const std::vector<EventDescriptor>& events() const { return events_; }
    // The number of whole event records in the file.
    size_t eventCount() const { return eventCount_; }
    // Why the replay cannot be played as a whole (events cut short, file too large); empty
    // when nothing is wrong.
    const std::string& problem() const { return problem_; }

    // Names from the tables above, `unknownName` for an index outside its table.
    std::string_view stage() const;
    std::string_view p1Har() const;
    std::string_view p2Har() const;
    std::string_view getRounds() const;
    // The tick of the last whole event; 0 for a replay without events.
    int32_t lastTick() const { return lastTick_; }

private:
    std::filesystem::path path_;
    int64_t timestamp_ = 0;
    std::string p1Name_;
    std::string p2Name_;
    int32_t p1HarId_ = 0;
    int32_t p2HarId_ = 0;
    int32_t selectedStage_ = 0;
    int32_t rounds_ = 0;
    bool rehit_ = false;
    bool hazards_ = false;
    bool hyperMode_ = false;
    std::vector<EventDescriptor> events_;
    size_t eventCount_ = 0;
    int32_t lastTick_ = 0;
    std::string problem_;
};

} // namespace wisp
