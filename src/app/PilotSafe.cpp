/*
 * Runs pilot keeping and listing on one worker thread, fed by a queue of jobs. Callers add a job
 * under the mutex and wake the worker, which takes it, works with the mutex released, then takes
 * the mutex again to publish the problem text, the listing and the pass count together. Readers
 * get copies or a shared pointer to a finished listing, so they hold the mutex only briefly.
 * Destruction waits for the jobs still queued.
 */
#include "app/PilotSafe.h"

#include "platform/Log.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace wisp {

// The thread starts here and uses the other members at once, so worker_ must stay the last one
// declared.
PilotSafe::PilotSafe(std::filesystem::path store) : keeper_(std::move(store)), worker_([this] { run(); }) {}

PilotSafe::~PilotSafe() {
    {
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void PilotSafe::keepSoon(const std::filesystem::path& gameFolder) {
    ask(gameFolder, true);
}

void PilotSafe::listSoon(const std::filesystem::path& gameFolder) {
    ask(gameFolder, false);
}

void PilotSafe::ask(const std::filesystem::path& gameFolder, bool keep) {
    {
        std::lock_guard lock(mutex_);
        const Job job{gameFolder, keep};
        // A job equal to a queued one is dropped. The running job has already left the queue, so
        // three requests for its folder during a pass add one more pass. Keeping and listing the
        // same folder count as different jobs.
        if (std::find(asked_.begin(), asked_.end(), job) == asked_.end()) {
            asked_.push_back(job);
        }
    }
    wake_.notify_all();
}

void PilotSafe::waitIdle() {
    std::unique_lock lock(mutex_);
    // busy_ is needed too: the queue is already empty while the last job runs.
    idle_.wait(lock, [this] { return asked_.empty() && !busy_; });
}

uint64_t PilotSafe::passesDone() const {
    std::lock_guard lock(mutex_);
    return passesDone_;
}

std::string PilotSafe::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::shared_ptr<const PilotSafe::Listing> PilotSafe::listing() const {
    std::lock_guard lock(mutex_);
    return listing_;
}

// Called by the worker without the mutex, since it reads files and touches copyFiles_.
std::shared_ptr<const PilotSafe::Listing> PilotSafe::makeListing(const std::filesystem::path& gameFolder) {
    auto listing = std::make_shared<Listing>();
    listing->gameFolder = gameFolder;
    std::map<std::filesystem::path, std::optional<PilotFile>> seen;
    auto copyFile = [&](const std::filesystem::path& path) {
        auto found = copyFiles_.find(path);
        std::optional<PilotFile> file;
        if (found != copyFiles_.end()) {
            file = found->second;
        } else {
            try {
                file = PilotFile::load(path);
            } catch (const std::exception&) {
                // Unreadable: shown as unknown.
            }
        }
        // A failed read is remembered as well, so an unreadable copy is not tried again while it
        // stays listed.
        seen.emplace(path, file);
        return file;
    };
    for (PilotKeeper::Pilot& pilot : keeper_.pilots(gameFolder)) {
        KeptPilot kept{std::move(pilot), std::nullopt, {}};
        for (const PilotKeeper::Copy& copy : kept.pilot.copies) {
            kept.copies.push_back(copyFile(copy.path));
        }
        // The file in the game folder can change, so it is read afresh for each listing, unlike
        // the copies.
        if (kept.pilot.inGameFolder && kept.pilot.problem.empty()) {
            try {
                kept.file = PilotFile::load(gameFolder / kept.pilot.fileName);
            } catch (const std::exception& e) {
                kept.pilot.problem = e.what();
            }
        } else if (!kept.copies.empty()) {
            kept.file = kept.copies.front();
        }
        listing->pilots.push_back(std::move(kept));
    }
    // Copies dropped since are forgotten.
    copyFiles_ = std::move(seen);
    return listing;
}

void PilotSafe::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping alone does not end the loop: the queue is emptied first.
        wake_.wait(lock, [this] { return stopping_ || !asked_.empty(); });
        if (asked_.empty()) {
            return; // stopping, nothing left to keep
        }
        const Job job = asked_.front();
        asked_.pop_front();
        const std::filesystem::path& folder = job.gameFolder;
        busy_ = true;
        // A listing alone leaves what the last pass could not do standing.
        std::string problem = job.keep ? std::string() : problem_;
        // No file work under the mutex, or the window would wait for a slow disk in its getters.
        lock.unlock();
        std::shared_ptr<const Listing> listing;
        try {
            if (job.keep) {
                const PilotKeeper::PassReport report = keeper_.keepChanged(folder);
                for (const std::string& line : report.problems) {
                    // Of the report's problems, just the first line about a copy that failed is
                    // passed on.
                    if (report.copyFailed && line.starts_with("No copy of ")) {
                        problem = std::string(copyFailedLine) + ": " + line;
                        break;
                    }
                }
            }
            listing = makeListing(folder);
        } catch (const std::exception& e) {
            problem = std::string(copyFailedLine) + ": " + e.what();
            writeLog(problem);
        }
        lock.lock();
        busy_ = false;
        problem_ = std::move(problem);
        // After an exception there is no new listing, so the previous one stays, while the pass
        // still counts as done.
        if (listing) {
            listing_ = std::move(listing);
        }
        ++passesDone_;
        idle_.notify_all();
    }
}

} // namespace wisp
