#pragma once

#include "platform/ProgramSearch.h"

#include "platform/Process.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace wisp {

// Where the three standard streams of a spawned program lead. -1 keeps the default: standard
// input from /dev/null, standard output and standard error shared with this program. Any
// other value is a descriptor of ours that the child receives in that place.
struct StdStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts `executable` with `argv` (argv[0] defaults to `executable` when `argv` is empty),
// never through a shell. glibc's posix_spawn reports a failed exec as its own result, so a
// missing or unrunnable program is an exception here and never a child that exits with 127.
// `environment` ("NAME=value" entries) replaces this program's environment when given.
// Throws std::runtime_error "Could not start program <executable> - Error <errno>".
pid_t spawnProgram(const std::string& executable, const std::vector<std::string>& argv,
                   const StdStreams& streams = {},
                   const std::optional<std::vector<std::string>>& environment = std::nullopt);

// This program's environment as "NAME=value" entries.
std::vector<std::string> currentEnvironment();

// Turns a waitpid status into the exit status that ChildProcess::poll reports.
int exitStatusFromWait(int waitStatus);

// Children whose owner was destroyed while they still ran. They are left running (DOSBox
// must survive its watcher) and reaped later, so that none stays a zombie for long.
class OrphanedChildren {
public:
    void adopt(pid_t pid);
    // Reaps every adopted child that has ended; never blocks.
    void reap();
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// Where a child's standard output and error go when its launcher keeps them: a file the
// child appends to, emptied whenever a poll finds it larger than maxOutputFile, so that a
// chatty program can never fill the disk (and never blocks on a full pipe).
inline constexpr off_t maxOutputFile = 1 << 20;
// How much of its end lastOutput() reads.
inline constexpr size_t lastOutputBytes = 4096;

class LinuxChildProcess : public ChildProcess {
public:
    // `outputFd`, when not -1, is the open output file; the child process owns it from now.
    LinuxChildProcess(pid_t pid, std::shared_ptr<OrphanedChildren> orphans, int outputFd = -1);
    // Does not wait and does not kill: a running child is handed to the orphan list.
    ~LinuxChildProcess() override;
    LinuxChildProcess(const LinuxChildProcess&) = delete;
    LinuxChildProcess& operator=(const LinuxChildProcess&) = delete;

    int pid() const override { return pid_; }
    std::optional<int> poll() override;
    std::string lastOutput() const override;
    bool end() override;

private:
    pid_t pid_;
    std::optional<int> status_;
    std::shared_ptr<OrphanedChildren> orphans_;
    int outputFd_;
};

// Where coreutils keeps the library its stdbuf command preloads, on Debian and elsewhere.
inline const std::vector<std::filesystem::path> stdbufLibraries = {"/usr/libexec/coreutils/libstdbuf.so",
                                                                   "/usr/lib/coreutils/libstdbuf.so",
                                                                   "/usr/lib64/coreutils/libstdbuf.so"};

// `environment` for a program whose standard output goes to a file. The C library buffers
// such output in blocks, so a line DOSBox prints (a player joining its IPX server) would
// reach the file kilobytes later; the first of `libraries` that exists, preloaded with
// _STDBUF_O=L (what "stdbuf -oL" does), writes each line as it ends. Unchanged when none
// exists; a program that is not linked against the C library dynamically ignores it.
std::vector<std::string>
lineBufferedEnvironment(std::vector<std::string> environment,
                        const std::vector<std::filesystem::path>& libraries = stdbufLibraries);

class LinuxProcessLauncher : public ProcessLauncher {
public:
    // `outputFile`, when given and not empty, names the file each started program's
    // standard output and error go to (replaced at every start); otherwise they are ours.
    // A file that cannot be opened leaves them ours.
    explicit LinuxProcessLauncher(std::function<std::filesystem::path()> outputFile = {});
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                        const std::string& executable) override;

    // Children released while running that have not been reaped yet.
    size_t orphanCount() const { return orphans_->size(); }
    void reapOrphans() { orphans_->reap(); }

private:
    std::shared_ptr<OrphanedChildren> orphans_;
    std::function<std::filesystem::path()> outputFile_;
};

} // namespace wisp
