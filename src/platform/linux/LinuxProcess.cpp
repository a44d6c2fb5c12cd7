/*
 * Starts programs with posix_spawn, follows them without blocking and collects their exit
 * statuses. The launcher's start() opens the output file, prepares the environment and calls
 * spawnProgram, then wraps the pid and the file descriptor in a LinuxChildProcess. That object
 * polls with waitpid and remembers the final status, because a child can be reaped only once. If
 * it is destroyed while the child still runs, the pid goes to the OrphanedChildren list it shares
 * with the launcher, which sweeps that list at the next start.
 */
#include "platform/linux/LinuxProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wisp {

namespace {

std::runtime_error startFailure(const std::string& executable, int error) {
    return std::runtime_error("Could not start program " + executable + " - Error " + std::to_string(error));
}

bool hasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// Owners of the posix_spawn attribute objects, so that every exit path destroys them.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    // A copy would destroy the same attribute object twice.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

} // namespace

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        entries.emplace_back(*e);
    }
    return entries;
}

// Checks the input, builds the C arrays, records the stream changes for the child and only then
// spawns. Bad input is reported in the same form as a failed start, with ENOENT for an empty name
// and EINVAL for an embedded NUL.
pid_t spawnProgram(const std::string& executable, const std::vector<std::string>& argv,
                   const StdStreams& streams, const std::optional<std::vector<std::string>>& environment) {
    if (executable.empty()) {
        throw startFailure(executable, ENOENT);
    }
    std::vector<std::string> args = argv.empty() ? std::vector<std::string>{executable} : argv;
    // A C string ends at the first NUL: such an argument would silently arrive cut short.
    if (hasNul(executable) || std::any_of(args.begin(), args.end(), hasNul)) {
        throw startFailure(executable, EINVAL);
    }
    // These pointers lead into the strings of args, which must therefore stay unchanged until
    // posix_spawn has returned. The array has to end with a null pointer.
    std::vector<char*> cargv;
    cargv.reserve(args.size() + 1);
    for (auto& a : args) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    std::vector<std::string> envCopy = environment ? *environment : std::vector<std::string>{};
    if (std::any_of(envCopy.begin(), envCopy.end(), hasNul)) {
        throw startFailure(executable, EINVAL);
    }
    std::vector<char*> cenv;
    for (auto& e : envCopy) {
        cenv.push_back(e.data());
    }
    cenv.push_back(nullptr);

    FileActions fa;
    // These calls only record what the child will do before the exec. They return an error number
    // instead of setting errno, and the first failure skips the rest.
    int rc = streams.input < 0
                 ? posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0)
                 : posix_spawn_file_actions_adddup2(&fa.actions, streams.input, STDIN_FILENO);
    if (rc == 0 && streams.output >= 0) {
        rc = posix_spawn_file_actions_adddup2(&fa.actions, streams.output, STDOUT_FILENO);
    }
    if (rc == 0 && streams.error >= 0) {
        rc = posix_spawn_file_actions_adddup2(&fa.actions, streams.error, STDERR_FILENO);
    }
    if (rc != 0) {
        throw startFailure(executable, rc);
    }

    // The child starts with no blocked signals and default actions, whatever this program
    // ignores or blocks (an ignored SIGPIPE would otherwise be inherited across exec).
    SpawnAttributes sa;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&sa.attributes, &none);
    posix_spawnattr_setsigdefault(&sa.attributes, &all);
    posix_spawnattr_setflags(&sa.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Lines logged before the start come out before anything the child prints.
    std::fflush(stdout);
    std::fflush(stderr);

    pid_t pid = -1;
    // A given but empty environment is honoured: cenv then holds just the null pointer and the
    // child starts with no variables. Without one, the child gets environ as it is now.
    rc = posix_spawn(&pid, executable.c_str(), &fa.actions, &sa.attributes, cargv.data(),
                     environment ? cenv.data() : environ);
    if (rc != 0) {
        throw startFailure(executable, rc);
    }
    return pid;
}

// A normal exit keeps its code, and death by a signal becomes 128 plus its number, as in shells:
// SIGKILL is 9 and gives 137. A status that is neither gives -1.
int exitStatusFromWait(int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

std::string findProgram(const std::string& name, std::string_view searchPath) {
    if (name.empty()) {
        return {};
    }
    // A name with a slash is already a path and is returned unchecked; a bad one shows up when it
    // is started.
    if (name.find('/') != std::string::npos) {
        return name;
    }
    size_t begin = 0;
    // For "/bin:/usr/bin" (13 characters) the first round takes 0 to 4 and sets begin to 5; the
    // second ends at 13 and sets begin to 14, which stops the loop.
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(':', begin);
        if (end == std::string_view::npos) {
            end = searchPath.size();
        }
        std::string_view dir = searchPath.substr(begin, end - begin);
        // An empty entry is skipped and does not stand for the current directory.
        if (!dir.empty()) {
            std::string candidate(dir);
            if (candidate.back() != '/') {
                candidate += '/';
            }
            candidate += name;
            struct stat st {};
            // The regular file test is needed because access with X_OK also succeeds for a
            // directory that may be searched.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        begin = end + 1;
    }
    return {};
}

std::string defaultSearchPath() {
    // A PATH that is set but empty is returned as such, and findProgram then finds no bare name.
    if (const char* path = std::getenv("PATH")) {
        return path;
    }
    size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n == 0) {
        return "/bin:/usr/bin";
    }
    std::string path(n, '\0');
    confstr(_CS_PATH, path.data(), n);
    // The size from confstr counts the closing NUL, which must not become part of the string.
    path.resize(n - 1);
    return path;
}

void OrphanedChildren::adopt(pid_t pid) {
    pids_.push_back(pid);
}

void OrphanedChildren::reap() {
    std::erase_if(pids_, [](pid_t pid) {
        for (;;) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            // Still running, so it stays on the list for a later sweep.
            if (r == 0) {
                return false;
            }
            if (r < 0 && errno == EINTR) {
                continue;
            }
            // Reaped, or no longer ours to reap.
            return true;
        }
    });
}

LinuxChildProcess::LinuxChildProcess(pid_t pid, std::shared_ptr<OrphanedChildren> orphans, int outputFd)
    : pid_(pid), orphans_(std::move(orphans)), outputFd_(outputFd) {}

LinuxChildProcess::~LinuxChildProcess() {
    // This last poll reaps a child that has already ended, so only a running one is handed over.
    if (!poll() && orphans_) {
        orphans_->adopt(pid_);
    }
    if (outputFd_ >= 0) {
        ::close(outputFd_);
    }
}

std::string LinuxChildProcess::lastOutput() const {
    struct stat st {};
    if (outputFd_ < 0 || fstat(outputFd_, &st) != 0) {
        return {};
    }
    // At most the last 4096 bytes: a file of 10000 bytes is read from 5904, one of 100 bytes from
    // 0.
    const off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(lastOutputBytes));
    std::string text(static_cast<size_t>(st.st_size - from), '\0');
    // The child shares this descriptor's file offset; pread takes its own offset and leaves the
    // shared one alone.
    ssize_t got = pread(outputFd_, text.data(), text.size(), from);
    // The file may have shrunk since fstat, so the text is cut to what was read. A failed read
    // gives empty text.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

bool LinuxChildProcess::end() {
    // Not after the end was reaped: the number may belong to another process by then.
    return !status_ && ::kill(pid_, SIGKILL) == 0;
}

// Returns nothing while the child runs and the same status at every call after its end. It also
// keeps the output file small, so the size limit holds only as well as the owner keeps polling.
std::optional<int> LinuxChildProcess::poll() {
    if (status_) {
        return status_;
    }
    // The child appends (O_APPEND): after emptying, its next line lands at the start.
    struct stat st {};
    // A file of exactly 1048576 bytes stays and one byte more empties it; lastOutput then sees
    // only what is printed afterwards.
    if (outputFd_ >= 0 && fstat(outputFd_, &st) == 0 && st.st_size > maxOutputFile &&
        ftruncate(outputFd_, 0) != 0) {
        // Tried again on the next poll.
    }
    for (;;) {
        int waitStatus = 0;
        pid_t r = waitpid(pid_, &waitStatus, WNOHANG);
        if (r == 0) {
            return std::nullopt;
        }
        if (r == pid_) {
            status_ = exitStatusFromWait(waitStatus);
            return status_;
        }
        if (errno == EINTR) {
            continue;
        }
        // ECHILD: someone else reaped it (or SIGCHLD is ignored). It is gone all the same.
        status_ = -1;
        return status_;
    }
}

std::vector<std::string> lineBufferedEnvironment(std::vector<std::string> environment,
                                                 const std::vector<std::filesystem::path>& libraries) {
    // With the error_code overload a missing or unreadable path simply does not match, instead of
    // throwing.
    auto library = std::find_if(libraries.begin(), libraries.end(), [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    });
    if (library == libraries.end()) {
        return environment;
    }
    // Finds an entry by its exact name: the '=' must follow directly, so "LD_PRELOADX=1" does not
    // match LD_PRELOAD. The size test comes first and keeps the index in range.
    auto named = [&](std::string_view name) {
        return std::find_if(environment.begin(), environment.end(), [&](const std::string& entry) {
            return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                   entry[name.size()] == '=';
        });
    };
    // Libraries the environment already preloads stay, after this one.
    auto preload = named("LD_PRELOAD");
    if (preload == environment.end()) {
        environment.push_back("LD_PRELOAD=" + library->string());
    } else {
        // With /b.so as the library, "LD_PRELOAD=/a.so" becomes "LD_PRELOAD=/b.so /a.so".
        std::string rest = preload->substr(std::string_view("LD_PRELOAD=").size());
        *preload = "LD_PRELOAD=" + library->string() + (rest.empty() ? "" : " " + rest);
    }
    // Looked up only now, because the push_back above may invalidate iterators into the vector.
    auto mode = named("_STDBUF_O");
    if (mode == environment.end()) {
        environment.push_back("_STDBUF_O=L");
    } else {
        *mode = "_STDBUF_O=L";
    }
    return environment;
}

namespace {

void allowPreloadUnderSanitizer([[maybe_unused]] std::vector<std::string>& environment) {
#if defined(__SANITIZE_ADDRESS__)
    // A build with AddressSanitizer starts programs of the same build (the tests' stand-in
    // emulator), whose runtime refuses to start behind a preloaded library unless told it may.
    auto options = std::find_if(environment.begin(), environment.end(), [](const std::string& entry) {
        return entry.rfind("ASAN_OPTIONS=", 0) == 0;
    });
    if (options == environment.end()) {
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    } else {
        *options += ":verify_asan_link_order=0";
    }
#endif
}

} // namespace

LinuxProcessLauncher::LinuxProcessLauncher(std::function<std::filesystem::path()> outputFile)
    : orphans_(std::make_shared<OrphanedChildren>()), outputFile_(std::move(outputFile)) {}

// Sweeps up ended orphans, opens the output file if one is named, and spawns. A failed start is
// thrown on to the caller and leaves no descriptor open.
std::unique_ptr<ChildProcess> LinuxProcessLauncher::start(const std::vector<std::string>& argv,
                                                          const std::string& executable) {
    orphans_->reap();
    // Asked anew at each start, so the file may differ from one program to the next.
    const std::filesystem::path file = outputFile_ ? outputFile_() : std::filesystem::path();
    // Read and write: the child writes through it, lastOutput reads its end back.
    int fd =
        file.empty() ? -1 : ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    StdStreams streams;
    // Both streams get the same open file, so their lines keep their order. If no file was named
    // or open failed, fd is -1 and the streams stay shared with this program.
    streams.output = fd;
    streams.error = fd;
    pid_t pid = -1;
    try {
        // The inherited environment, with the extra entries, and line-buffered output where
        // the output goes to a file.
        const bool ownEnvironment = fd >= 0 || !extraEnvironment().empty();
        std::vector<std::string> environment = withEnvironment(currentEnvironment(), extraEnvironment());
        if (fd >= 0) {
            environment = lineBufferedEnvironment(std::move(environment));
            allowPreloadUnderSanitizer(environment);
        }
        pid = ownEnvironment ? spawnProgram(executable, argv, streams, environment)
                             : spawnProgram(executable, argv, streams);
    } catch (...) {
        // No child object owns the descriptor yet, so it is closed here.
        if (fd >= 0) {
            ::close(fd);
        }
        throw;
    }
    // Sharing the list lets the child object hand over its pid even after the launcher is gone.
    return std::make_unique<LinuxChildProcess>(pid, orphans_, fd);
}

} // namespace wisp
