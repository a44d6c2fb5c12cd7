#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wisp {

// A program started by ProcessLauncher. Nobody waits for it: the owner polls.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    // The operating system's process id.
    virtual int pid() const = 0;

    // Never blocks. Empty while the process runs; its exit status once it has ended, and the
    // same status on every later call. A process ended by a signal reports 128 plus the signal
    // number, as a shell does; -1 means it ended but its status could not be learnt.
    virtual std::optional<int> poll() = 0;

    // The end of what the program printed, where its launcher kept that (at most a few KiB,
    // any bytes); empty when nothing was kept. May be read while it runs.
    virtual std::string lastOutput() const { return {}; }

    // Ends the program at once, whatever it is doing (also when it is stopped); poll() then
    // reports its end. Whether the system took the request.
    virtual bool end() { return false; }
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts `executable` (a path, not searched for) with `argv` as its argument vector, argv[0]
    // being the program name it sees. Standard input is empty, standard output and standard
    // error are this program's own; environment and working folder are inherited. Does not
    // wait. Throws std::runtime_error "Could not start program <executable> - Error <number>"
    // when the program cannot be started, with the system's error number in decimal.
    virtual std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                                const std::string& executable) = 0;
    // The same from a whole Windows-style command line whose first word is the program name;
    // `argv` is that line split by Windows' rules. Systems that take argument vectors start
    // `argv`; Windows hands the line over exactly as it is.
    virtual std::unique_ptr<ChildProcess> startLine(const std::string& /*commandLine*/,
                                                    const std::vector<std::string>& argv,
                                                    const std::string& executable) {
        return start(argv, executable);
    }

    // "NAME=value" entries that programs started from now on find in their environment on
    // top of the inherited one (replacing a variable of the same name); none by default.
    void setExtraEnvironment(std::vector<std::string> entries) { extraEnvironment_ = std::move(entries); }
    const std::vector<std::string>& extraEnvironment() const { return extraEnvironment_; }

private:
    std::vector<std::string> extraEnvironment_;
};

// `inherited` ("NAME=value" entries) with `extra` added, each replacing an entry of the same
// name; names compare exactly, or ignoring ASCII case where `ignoreCase` (Windows).
std::vector<std::string> withEnvironment(std::vector<std::string> inherited,
                                         const std::vector<std::string>& extra, bool ignoreCase = false);

} // namespace wisp
