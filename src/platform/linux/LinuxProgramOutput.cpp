/*
 * Runs a program and returns what it writes to standard output, within a time and a size limit.
 * The child writes into a pipe, which the parent reads until end of file, the deadline or
 * maxBytes. One deadline covers both the reading and the wait for the exit. A child that has not
 * ended by then, or whose text was cut, is killed and reaped, and its exit status stays empty.
 */
#include "platform/ProgramOutput.h"

#include "platform/linux/LinuxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace wisp {

namespace {

// Closes a descriptor once.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_;
};

// Waits for `pid` until `deadline`; its exit status, or empty when it is still running then.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return exitStatusFromWait(status);
        }
        // The child can no longer be waited for, so its status is lost; -1 counts as ended and
        // spares it the kill.
        if (done < 0 && errno != EINTR) {
            return -1;
        }
        // Tested after waitpid, so the child is looked at once even when the deadline has already
        // passed.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        ::usleep(2000);
    }
}

} // namespace

ProgramOutput runForOutput(const std::string& executable, const std::vector<std::string>& arguments,
                           std::chrono::milliseconds timeLimit, size_t maxBytes) {
    int ends[2];
    // With O_CLOEXEC the child keeps only the copy that the spawn places on its standard output.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("Could not start program " + executable + " - Error " +
                                 std::to_string(errno));
    }
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    Descriptor nothing(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    pid_t pid = spawnProgram(executable, argv, StdStreams{-1, writeEnd.get(), nothing.get()});
    // While this copy is open, the read below could never see the end of the pipe.
    writeEnd.reset();

    ProgramOutput result;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd watched{readEnd.get(), POLLIN, 0};
        int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            // Time ran out or poll failed; the text read so far is kept.
            break;
        }
        ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // every writer has closed its end
        }
        // The text never grows past maxBytes, so this cannot wrap. With a limit of 10, 8 bytes
        // held and 5 read, room is 2: two are kept and the text is marked as cut. Output of
        // exactly 10 bytes is not.
        size_t room = maxBytes - result.text.size();
        result.text.append(buffer, std::min(room, static_cast<size_t>(got)));
        if (static_cast<size_t>(got) > room) {
            result.truncated = true;
            break;
        }
    }
    // After a cut the child may still be writing, so it goes straight to the kill.
    if (!result.truncated) {
        result.exitStatus = waitUntil(pid, deadline);
    }
    if (!result.exitStatus) {
        ::kill(pid, SIGKILL);
        int status = 0;
        // Blocking is fine after SIGKILL, and this wait keeps the child from staying a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return result;
}

} // namespace wisp
