#include "platform/ProcessWatch.h"

#include <stdexcept>

namespace wisp {

ProcessWatch::ProcessWatch(std::unique_ptr<ProcessLauncher> launcher) : launcher_(std::move(launcher)) {}

void ProcessWatch::start(const std::vector<std::string>& argv, const std::string& executable) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    child_ = launcher_->start(argv, executable);
}

void ProcessWatch::startLine(const std::string& commandLine, const std::vector<std::string>& argv,
                             const std::string& executable) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    child_ = launcher_->startLine(commandLine, argv, executable);
}

void ProcessWatch::adopt(std::unique_ptr<ChildProcess> child) {
    if (child_) {
        throw std::runtime_error("DOSBox is still running");
    }
    child_ = std::move(child);
}

std::optional<int> ProcessWatch::poll() {
    if (!child_) {
        return std::nullopt;
    }
    std::optional<int> status = child_->poll();
    if (status) {
        child_.reset();
    }
    return status;
}

} // namespace wisp
