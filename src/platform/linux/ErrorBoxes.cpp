#include "platform/linux/ErrorBoxes.h"

#include "platform/Log.h"
#include "platform/linux/LinuxProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wisp {

namespace {

// The helper's answer to being ended: everything in its group goes, the process SDL forks
// to draw its box included (that one would otherwise outlive the helper on screen).
void endWholeGroup(int) {
    ::kill(0, SIGKILL);
}

std::string thisExecutable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

bool ended(pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

} // namespace

ErrorBoxes::ErrorBoxes(std::string helper, std::string zenity, std::optional<std::string> searchPath)
    : helper_(helper.empty() ? thisExecutable() : std::move(helper)), zenity_(std::move(zenity)),
      searchPath_(std::move(searchPath)) {}

ErrorBoxes::~ErrorBoxes() {
    for (pid_t pid : boxes_) {
        // The group once the helper has made it, the helper itself before that.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ErrorBoxes::show(const std::string& title, const std::string& message) {
    reap();
    if (helper_.empty()) {
        return false;
    }
    std::string zenity = findProgram(zenity_, searchPath_ ? *searchPath_ : defaultSearchPath());
    std::vector<std::string> argv{helper_, boxModeArgument, std::to_string(::getpid()),
                                  zenity,  title,           message};
    try {
        boxes_.push_back(spawnProgram(helper_, argv));
    } catch (const std::runtime_error& e) {
        writeLog(std::string("Could not show an error box: ") + e.what());
        return false;
    }
    return true;
}

void ErrorBoxes::reap() {
    std::erase_if(boxes_, ended);
}

const std::vector<pid_t>& ErrorBoxes::open() {
    reap();
    return boxes_;
}

bool ErrorBoxes::waitUntilClosed(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!open().empty()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<ErrorBoxRequest> parseErrorBoxArguments(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        return std::nullopt;
    }
    ErrorBoxRequest request;
    try {
        size_t used = 0;
        long starter = std::stol(args[0], &used);
        if (used != args[0].size() || starter <= 1) {
            return std::nullopt;
        }
        request.starter = static_cast<pid_t>(starter);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
    request.zenity = args[1];
    request.title = args[2];
    request.message = args[3];
    return request;
}

bool prepareErrorBoxHelper(const ErrorBoxRequest& request) {
    ::close_range(3, ~0U, 0);
    ::setpgid(0, 0);
    struct sigaction action {};
    action.sa_handler = endWholeGroup;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The starter may have ended before the line above: then this helper belongs to another.
    if (::getppid() != request.starter) {
        return false;
    }
    if (!request.zenity.empty()) {
        // zenity keeps the signal across exec but not our handler: it is simply killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != request.starter) {
            return false;
        }
        // Texts are UTF-8 whatever the player's locale.
        if (std::getenv("LC_ALL") == nullptr) {
            ::setenv("LC_CTYPE", "C.UTF-8", 1);
        }
        std::string title = "--title=" + request.title;
        std::string text = "--text=" + request.message;
        std::string program = request.zenity;
        char* argv[] = {program.data(), const_cast<char*>("--error"),     title.data(),
                        text.data(),    const_cast<char*>("--no-markup"), nullptr};
        ::execv(program.c_str(), argv);
        // zenity could not be run after all: this program's own box instead.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != request.starter) {
            return false;
        }
    }
    return true;
}

} // namespace wisp
