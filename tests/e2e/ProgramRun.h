#pragma once

// Runs the real program as a child process in a folder of its own, and finds its window
// on the X server the tests run under.

#include <dirent.h>
#include <fcntl.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace wisp::e2e {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The program, started in `workdir` with standard output and error going to files there.
// Its files stay in `workdir` (WISP_WORKDIR names it unless `extraEnv` sets it otherwise),
// never in the home folder of the machine the tests run on. `args` follow the program name.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& exe, const std::filesystem::path& workdir,
               std::vector<std::string> extraEnv = {}, std::vector<std::string> args = {})
        : workdir_(workdir) {
        bool workdirGiven = false;
        for (const std::string& extra : extraEnv) {
            workdirGiven = workdirGiven || extra.starts_with("WISP_WORKDIR=");
        }
        if (!workdirGiven) {
            extraEnv.push_back("WISP_WORKDIR=" + workdir.string());
        }
        // Under the sanitizers the whole program runs with the desktop's graphics drivers,
        // which are loaded and unloaded at run time and leave allocations LeakSanitizer
        // cannot attribute; our own code's leaks are checked by the unit tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        extraEnv.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (workdir / "stdout.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (workdir / "stderr.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The environment, with `extraEnv` entries replacing variables of the same name.
        std::vector<std::string> env(extraEnv.begin(), extraEnv.end());
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || extra.substr(0, extra.find('=')) == name;
            }
            if (!replaced) {
                env.push_back(entry);
            }
        }
        std::vector<char*> envp;
        for (auto& s : env) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);
        std::string exeText = exe.string();
        std::vector<char*> argv{exeText.data()};
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, exeText.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramRun() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    std::string output() const { return slurp(workdir_ / "stdout.txt") + slurp(workdir_ / "stderr.txt"); }

    void signal(int sig) { kill(pid_, sig); }

    // The exit status when the program ends within `timeout`; nothing otherwise.
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!status_) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }

    bool running() { return !waitExit(std::chrono::milliseconds(0)).has_value(); }

private:
    std::filesystem::path workdir_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A connection to the test X server.
// The process ids whose parent is `parent`.
inline std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) {
        return out;
    }
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat = slurp(std::filesystem::path("/proc") / name / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) {
            out.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    closedir(proc);
    return out;
}

// Whether `done` came true within `timeout`, asked every 50 ms.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class XDisplay {
public:
    XDisplay() {
        // A window that goes away between finding and using it is not fatal to the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // A server that just lost its last client resets and refuses connections briefly.
        for (int attempt = 0; attempt < 50 && display_ == nullptr; ++attempt) {
            display_ = XOpenDisplay(nullptr);
            if (display_ == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~XDisplay() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Display* get() const { return display_; }

    struct Found {
        Window window = 0;
        int width = 0;
        int height = 0;
        std::string title;
    };

    // The first viewable window titled `title`, of the process `pid` when it is given.
    std::optional<Found> findWindow(const std::string& title, pid_t pid = 0) {
        return findIn(DefaultRootWindow(display_), title, pid, 0);
    }

    std::optional<Found> waitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                                       pid_t pid = 0) {
        // SDL may replace its first window when it sets up the renderer: a window counts once
        // it is still the one found a moment later.
        auto end = std::chrono::steady_clock::now() + timeout;
        std::optional<Found> previous;
        while (std::chrono::steady_clock::now() < end) {
            auto f = findWindow(title, pid);
            if (f && previous && f->window == previous->window) {
                return f;
            }
            previous = f;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }

    // Presses and lets go of `key` through XTest, then leaves time for a frame or two.
    void tap(KeySym key, std::chrono::milliseconds settle = std::chrono::milliseconds(150)) {
        KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(settle);
    }

    // Asks the window to close, as a window manager's close button does.
    void requestClose(Window w) {
        Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
        Atom del = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(del);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &ev);
        XFlush(display_);
    }

    // The window's pixels as RGB bytes, or nothing.
    std::vector<uint8_t> capture(Window w, int width, int height) {
        std::vector<uint8_t> rgb;
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return rgb;
        }
        rgb.reserve(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                rgb.push_back(static_cast<uint8_t>((p >> 16) & 0xFF));
                rgb.push_back(static_cast<uint8_t>((p >> 8) & 0xFF));
                rgb.push_back(static_cast<uint8_t>(p & 0xFF));
            }
        }
        XDestroyImage(image);
        return rgb;
    }

private:
    // The _NET_WM_PID of a window, 0 when it has none.
    pid_t windowPid(Window w) {
        Atom atom = XInternAtom(display_, "_NET_WM_PID", True);
        if (atom == 0) {
            return 0;
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(display_, w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (count == 1 && format == 32) {
                pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
            }
            XFree(data);
        }
        return pid;
    }

    std::optional<Found> findIn(Window w, const std::string& title, pid_t pid, int depth) {
        char* name = nullptr;
        if (XFetchName(display_, w, &name) != 0 && name != nullptr) {
            std::string n = name;
            XFree(name);
            XWindowAttributes attrs;
            if (n == title && (pid == 0 || windowPid(w) == pid) &&
                XGetWindowAttributes(display_, w, &attrs) != 0 && attrs.map_state == IsViewable) {
                return Found{w, attrs.width, attrs.height, n};
            }
        }
        if (depth > 3) {
            return std::nullopt;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        std::optional<Found> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            found = findIn(children[i], title, pid, depth + 1);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    Display* display_ = nullptr;
};

// Writes RGB bytes as a binary PPM, which `convert` or any viewer turns into PNG.
inline void writePpm(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int width,
                     int height) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

} // namespace wisp::e2e
