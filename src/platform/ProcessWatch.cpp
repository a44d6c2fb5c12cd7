/*
 * Keeps at most one child process and records how its run ended. Starting or adopting fills child_
 * and startedAt_; poll() empties child_ once an exit status arrives, and only then is another
 * start accepted. The environment merge below is independent of that state.
 */
#include "platform/ProcessWatch.h"

#include <stdexcept>

namespace wisp {

ProcessWatch::ProcessWatch(std::unique_ptr<ProcessLauncher> launcher) : launcher_(std::move(launcher)) {}

void ProcessWatch::start(const std::vector<std::string>& argv, const std::string& executable) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    // If the launcher throws, child_ stays empty, so another start may follow.
    child_ = launcher_->start(argv, executable);
    startedAt_ = std::chrono::steady_clock::now();
}

void ProcessWatch::startLine(const std::string& commandLine, const std::vector<std::string>& argv,
                             const std::string& executable) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    child_ = launcher_->startLine(commandLine, argv, executable);
    startedAt_ = std::chrono::steady_clock::now();
}

void ProcessWatch::adopt(std::unique_ptr<ChildProcess> child) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    child_ = std::move(child);
    startedAt_ = std::chrono::steady_clock::now();
}

std::optional<int> ProcessWatch::poll() {
    if (!child_) {
        return std::nullopt;
    }
    std::optional<int> status = child_->poll();
    // Time and output are taken before the reset destroys the child. The time runs up to this
    // poll, so late polling lengthens it.
    if (status) {
        lastRunTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - startedAt_);
        lastOutput_ = child_->lastOutput();
        child_.reset();
    }
    return status;
}

} // namespace wisp

namespace wisp {

std::vector<std::string> withEnvironment(std::vector<std::string> inherited,
                                         const std::vector<std::string>& extra, bool ignoreCase) {
    auto nameOf = [ignoreCase](const std::string& entry) {
        // An entry without '=' counts as all name.
        std::string name = entry.substr(0, entry.find('='));
        if (ignoreCase) {
            for (char& c : name) {
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            }
        }
        return name;
    };
    for (const std::string& entry : extra) {
        const std::string name = nameOf(entry);
        // Erasing before appending lets the last entry win: A=1 with extras A=2 and A=3 ends as
        // A=3 alone.
        std::erase_if(inherited, [&](const std::string& old) { return nameOf(old) == name; });
        inherited.push_back(entry);
    }
    return inherited;
}

} // namespace wisp
