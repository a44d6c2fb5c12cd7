#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace wisp {

// Keeps copies of the game's tournament pilots (the .CHR files of the game folder, any case
// of the name) in a folder of their own: `store`/<file name>/<date and time>.CHR. A copy is
// made only when a file's bytes differ from its newest copy; at most maxCopies are kept for
// each file, the oldest dropped first. Copies are written under a temporary name and
// renamed, so a crash leaves a whole copy or none, and files the copies never grow past
// PilotFile::maxFileSize.
//
// Safe to use from two threads: a pass and a restore never run at once.
class PilotKeeper {
public:
    static constexpr size_t maxCopies = 30;
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit PilotKeeper(std::filesystem::path store, Now now = &std::chrono::system_clock::now);

    const std::filesystem::path& store() const { return store_; }

    struct PassReport {
        int copied = 0;
        // One line for each pilot file that could not be looked at or kept.
        std::vector<std::string> problems;
        // A copy could not be written (a full disk, a folder the program may not write).
        bool copyFailed = false;
    };
    // Looks at every pilot file of `gameFolder` and keeps a copy of each that changed.
    PassReport keepChanged(const std::filesystem::path& gameFolder);

    struct Copy {
        std::filesystem::path path;
        // "2026-12-18 05:41:52", from the copy's name.
        std::string when;
    };
    struct Pilot {
        // The file's name in the game folder, and the same as text for the screen.
        std::filesystem::path fileName;
        std::string shownName;
        bool inGameFolder = false;
        // Why the file in the game folder cannot be read as a file; empty when it can.
        std::string problem;
        // Newest first.
        std::vector<Copy> copies;
    };
    // The pilot files of the game folder and those only kept here (deleted from the game
    // folder), by file name.
    std::vector<Pilot> pilots(const std::filesystem::path& gameFolder) const;
    // The copies of one pilot file, newest first.
    std::vector<Copy> copiesOf(const std::filesystem::path& fileName) const;

    // Raised when a restore is refused; what() says why, for the player.
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    static constexpr const char* runningRefusal =
        "Not while DOSBox runs: the game writes its pilots at any moment. End the game first.";
    // Puts `copy` back as `fileName` in `gameFolder`: the file there now is kept as a copy
    // first, then replaced at once as a whole, keeping its permissions. Refused while
    // DOSBox runs, and when the file there now cannot be kept first.
    void restore(const std::filesystem::path& gameFolder, const std::filesystem::path& fileName,
                 const std::filesystem::path& copy, bool dosBoxRunning);

private:
    // Keeps `bytes` as the newest copy of `fileName` unless they are the newest copy's.
    // Returns whether a copy was written; throws when it could not be.
    bool keepBytes(const std::filesystem::path& fileName, const std::vector<uint8_t>& bytes);
    std::string copyName(int attempt) const;

    std::filesystem::path store_;
    Now now_;
    mutable std::mutex writing_;
};

// Whether `name` ends in ".chr", in any case.
bool isPilotFileName(const std::filesystem::path& name);

} // namespace wisp
