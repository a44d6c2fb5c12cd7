#pragma once

#include "platform/Process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// The one DOSBox process the program started, polled once per pass of the main loop and
// never waited for.
class ProcessWatch {
public:
    explicit ProcessWatch(std::unique_ptr<ProcessLauncher> launcher);

    // Starts the program. Throws when it cannot be started, or while one still runs.
    void start(const std::vector<std::string>& argv, const std::string& executable);
    // Starts it from a whole command line (see ProcessLauncher::startLine).
    void startLine(const std::string& commandLine, const std::vector<std::string>& argv,
                   const std::string& executable);

    // Environment entries for the programs started from now on (ProcessLauncher).
    void setExtraEnvironment(std::vector<std::string> entries) {
        launcher_->setExtraEnvironment(std::move(entries));
    }

    // Watches a program started by other means (on Windows, from a whole command line).
    // Throws while one still runs.
    void adopt(std::unique_ptr<ChildProcess> child);

    bool running() const { return child_ != nullptr; }
    // The running process's id; -1 when none runs.
    int pid() const { return child_ ? child_->pid() : -1; }
    // The running process; null when none runs.
    ChildProcess* child() { return child_.get(); }
    const ChildProcess* child() const { return child_.get(); }
    // Ends the running process (ChildProcess::end); the next polls report its end.
    bool end() { return child_ && child_->end(); }

    // Never blocks. The exit status on the first poll after the process ended (the watch
    // then forgets it); nothing while it runs or when none was started.
    std::optional<int> poll();

    // About the process whose end poll() reported last: how long it ran (from its start or
    // adoption) and the end of its output (ChildProcess::lastOutput).
    std::chrono::milliseconds lastRunTime() const { return lastRunTime_; }
    const std::string& lastOutput() const { return lastOutput_; }

private:
    std::unique_ptr<ProcessLauncher> launcher_;
    std::unique_ptr<ChildProcess> child_;
    std::chrono::steady_clock::time_point startedAt_;
    std::chrono::milliseconds lastRunTime_{0};
    std::string lastOutput_;
};

} // namespace wisp
