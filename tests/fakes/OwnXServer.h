/*
 * Starts a private Xvfb as a child process, reads from a pipe the display number it picked, and
 * can then start openbox on that display. The constructor does all of this and blocks until it
 * succeeds or gives up. A failed step raises no error here but leaves ready() false, so callers
 * check ready() before they use display(). The destructor stops the window manager before the
 * server it is connected to.
 */
#pragma once

// An X server of a test's own (Xvfb), optionally with a window manager (openbox): screens
// larger than the shared one, full screen and resizes as a desktop does them, and input
// that no other test sees. Both end with the object, within a time limit.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wisp::test {

class OwnXServer {
public:
    OwnXServer(int width, int height, bool windowManager) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::string fd = std::to_string(fds[1]);
        // The child inherits the pipe's write end under the same number, which is what -displayfd
        // names. It closes the read end, which only this process uses.
        xvfb_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, {},
                      fds[0]);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The number may arrive in pieces, so reading goes on until its newline. Each poll lasts
        // at most 100 ms, which keeps the 15 second deadline checked while the server is silent.
        while (xvfb_ > 0 && std::chrono::steady_clock::now() < deadline &&
               number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 100) > 0) {
                char buf[16];
                ssize_t n = ::read(fds[0], buf, sizeof buf);
                // With this process's write end closed, a server that exits early gives end of
                // file here, which ends the wait long before the deadline.
                if (n <= 0) {
                    break;
                }
                number.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            return;
        }
        // Built a character at a time: GCC 12 warns falsely about ":" + substr() at -O3.
        display_.clear();
        display_.push_back(':');
        // The newline is left out: "99\n" becomes ":99".
        for (char c : number.substr(0, number.find('\n'))) {
            display_.push_back(c);
        }
        if (windowManager) {
            wm_ = spawn({"openbox"}, {"DISPLAY=" + display_}, -1);
            ready_ = wm_ > 0 && waitForWindowManager();
        } else {
            ready_ = true;
        }
    }

    ~OwnXServer() {
        stop(wm_);
        stop(xvfb_);
    }

    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    // Returns the child's process id, or -1 when it could not be started. A `closeInChild` of -1
    // means there is nothing to close.
    static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                       int closeInChild) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (closeInChild >= 0) {
            posix_spawn_file_actions_addclose(&actions, closeInChild);
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            // Extra entries replace an inherited DISPLAY, so openbox sees the new server's display
            // and not the desktop's.
            if (extraEnv.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) {
                env.emplace_back(*e);
            }
        }
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        // These pointers refer into `env`, which must not change from here until the spawn call
        // returns.
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Until the window manager announces itself on the root window.
    bool waitForWindowManager() {
        Display* d = XOpenDisplay(display_.c_str());
        if (d == nullptr) {
            return false;
        }
        Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        bool found = false;
        // About 5 seconds at most: 100 tries with 50 ms between them.
        for (int i = 0; i < 100 && !found; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // The call also returns Success when the property does not exist, so only a non-zero
            // item count shows that the window manager is there.
            if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &items, &after, &data) == Success &&
                items > 0) {
                found = true;
            }
            if (data != nullptr) {
                XFree(data);
            }
            if (!found) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        XCloseDisplay(d);
        return found;
    }

    static void stop(pid_t pid) {
        // A process that never started has id -1, and kill() with -1 would signal every process
        // this user may signal.
        if (pid <= 0) {
            return;
        }
        ::kill(pid, SIGTERM);
        // Gives the process about 5 seconds to end after SIGTERM. waitpid also reaps it, so no
        // zombie stays behind. After that SIGKILL, which cannot be caught, lets the last wait
        // block.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    pid_t xvfb_ = -1;
    pid_t wm_ = -1;
    std::string display_;
    bool ready_ = false;
};

} // namespace wisp::test
