#pragma once

#include "gamedata/PilotFile.h"
#include "gamedata/PilotKeeper.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wisp {

// The pilot keeper's passes, run on a thread of their own: a slow or stuck game folder (a
// network share, a disk spinning up) never holds up the window. Passes asked for while one
// runs are run once after it. Each pass ends with a fresh listing of the pilots and their
// copies with what their files say, read there too, for the window to show.
class PilotSafe {
public:
    struct KeptPilot {
        PilotKeeper::Pilot pilot;
        // What the file in the game folder says, else its newest copy; nothing when neither
        // can be read.
        std::optional<PilotFile> file;
        // What each copy says, in the order of pilot.copies.
        std::vector<std::optional<PilotFile>> copies;
    };
    struct Listing {
        std::filesystem::path gameFolder;
        std::vector<KeptPilot> pilots;
    };

    explicit PilotSafe(std::filesystem::path store);
    ~PilotSafe();
    PilotSafe(const PilotSafe&) = delete;
    PilotSafe& operator=(const PilotSafe&) = delete;

    // Asks for a pass over `gameFolder` and returns at once.
    void keepSoon(const std::filesystem::path& gameFolder);
    // Asks only for a new listing (after a restore, whose file is kept as it was chosen).
    void listSoon(const std::filesystem::path& gameFolder);
    // Waits until no pass is asked for or running.
    void waitIdle();
    // Passes finished so far: a list of the copies is out of date when this changed.
    uint64_t passesDone() const;
    // What the last pass could not do, for the window; empty when it kept everything.
    std::string problem() const;
    // The listing made by the last pass; empty before the first.
    std::shared_ptr<const Listing> listing() const;

    PilotKeeper& keeper() { return keeper_; }

    static constexpr const char* copyFailedLine = "Copies of pilots could not be kept";

private:
    void run();
    void ask(const std::filesystem::path& gameFolder, bool keep);
    std::shared_ptr<const Listing> makeListing(const std::filesystem::path& gameFolder);

    PilotKeeper keeper_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    struct Job {
        std::filesystem::path gameFolder;
        bool keep = true;
        bool operator==(const Job&) const = default;
    };
    std::deque<Job> asked_;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t passesDone_ = 0;
    std::string problem_;
    std::shared_ptr<const Listing> listing_;
    // What each copy says, read once: a copy never changes. Used by the worker only.
    std::map<std::filesystem::path, std::optional<PilotFile>> copyFiles_;
    std::thread worker_;
};

} // namespace wisp
