#pragma once

#include "gamedata/PilotKeeper.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace wisp {

// The pilot keeper's passes, run on a thread of their own: a slow or stuck game folder (a
// network share, a disk spinning up) never holds up the window. Passes asked for while one
// runs are run once after it.
class PilotSafe {
public:
    explicit PilotSafe(std::filesystem::path store);
    ~PilotSafe();
    PilotSafe(const PilotSafe&) = delete;
    PilotSafe& operator=(const PilotSafe&) = delete;

    // Asks for a pass over `gameFolder` and returns at once.
    void keepSoon(const std::filesystem::path& gameFolder);
    // Waits until no pass is asked for or running.
    void waitIdle();
    // Passes finished so far: a list of the copies is out of date when this changed.
    uint64_t passesDone() const;
    // What the last pass could not do, for the window; empty when it kept everything.
    std::string problem() const;

    PilotKeeper& keeper() { return keeper_; }

    static constexpr const char* copyFailedLine = "Copies of pilots could not be kept";

private:
    void run();

    PilotKeeper keeper_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::filesystem::path> asked_;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t passesDone_ = 0;
    std::string problem_;
    std::thread worker_;
};

} // namespace wisp
