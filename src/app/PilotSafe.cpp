#include "app/PilotSafe.h"

#include "platform/Log.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace wisp {

PilotSafe::PilotSafe(std::filesystem::path store) : keeper_(std::move(store)), worker_([this] { run(); }) {}

PilotSafe::~PilotSafe() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void PilotSafe::keepSoon(const std::filesystem::path& gameFolder) {
    {
        std::lock_guard lock(mutex_);
        if (std::find(asked_.begin(), asked_.end(), gameFolder) == asked_.end()) {
            asked_.push_back(gameFolder);
        }
    }
    wake_.notify_all();
}

void PilotSafe::waitIdle() {
    std::unique_lock lock(mutex_);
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

void PilotSafe::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !asked_.empty(); });
        if (asked_.empty()) {
            return; // stopping, nothing left to keep
        }
        const std::filesystem::path folder = asked_.front();
        asked_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string problem;
        try {
            const PilotKeeper::PassReport report = keeper_.keepChanged(folder);
            if (report.copyFailed) {
                problem = copyFailedLine;
                for (const std::string& line : report.problems) {
                    problem += ": " + line;
                    break;
                }
            }
        } catch (const std::exception& e) {
            problem = std::string(copyFailedLine) + ": " + e.what();
            writeLog(problem);
        }
        lock.lock();
        busy_ = false;
        problem_ = std::move(problem);
        ++passesDone_;
        idle_.notify_all();
    }
}

} // namespace wisp
