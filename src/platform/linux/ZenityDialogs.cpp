#include "platform/linux/ZenityDialogs.h"

#include "platform/Log.h"
#include "platform/linux/LinuxProcess.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace wisp {

namespace {

// Answers longer than this are cut: no path or colour comes near it.
constexpr size_t maxCapture = 64 * 1024;

class Fd {
public:
    Fd() = default;
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

void openPipe(Pipe& p) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("Could not create a pipe - Error " + std::to_string(errno));
    }
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
}

// Reads both pipes until the child has closed them, keeping at most maxCapture bytes of each.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& sink = *sinks[i];
            size_t keep = std::min(static_cast<size_t>(got), maxCapture - std::min(maxCapture, sink.size()));
            sink.append(buffer, keep);
        }
    }
}

int waitFor(pid_t pid) {
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid) {
            return exitStatusFromWait(status);
        }
        if (r < 0 && errno != EINTR) {
            return -1;
        }
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

std::optional<uint8_t> parseChannel(std::string_view s) {
    s = trim(s);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > 255) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(value);
}

std::optional<std::array<uint8_t, 3>> parseFunctional(std::string_view inside, size_t parts) {
    std::vector<std::string_view> fields;
    size_t begin = 0;
    for (;;) {
        size_t comma = inside.find(',', begin);
        fields.push_back(
            inside.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos) {
            break;
        }
        begin = comma + 1;
    }
    if (fields.size() != parts) {
        return std::nullopt;
    }
    std::array<uint8_t, 3> rgb{};
    for (size_t i = 0; i < 3; ++i) {
        auto c = parseChannel(fields[i]);
        if (!c) {
            return std::nullopt;
        }
        rgb[i] = *c;
    }
    if (parts == 4 && trim(fields[3]).empty()) {
        return std::nullopt;
    }
    return rgb;
}

std::optional<std::array<uint8_t, 3>> parseHex(std::string_view digits) {
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12) {
        return std::nullopt;
    }
    size_t width = digits.size() / 3;
    std::array<uint8_t, 3> rgb{};
    for (size_t i = 0; i < 3; ++i) {
        std::string_view part = digits.substr(i * width, width);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value, 16);
        if (ec != std::errc() || end != part.data() + part.size()) {
            return std::nullopt;
        }
        // Scale to eight bits the way the toolkit does: one digit repeats, longer ones keep the top.
        rgb[i] = static_cast<uint8_t>(width == 1 ? value * 17 : value >> (4 * (width - 2)));
    }
    return rgb;
}

// The environment zenity runs in: ours, with the character set of the locale made UTF-8, so
// that a path or name is printed as it is instead of being converted to the player's
// locale (where "café" would come back as "caf?"). The language of an LC_ALL setting is
// kept for the dialog's own words.
std::vector<std::string> dialogEnvironment() {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env = currentEnvironment();
    std::string all;
    for (const auto& entry : env) {
        if (nameOf(entry) == "LC_ALL") {
            all = entry.substr(entry.find('=') + 1);
        }
    }
    std::erase_if(env, [&](const std::string& entry) {
        std::string name = nameOf(entry);
        return name == "LC_ALL" || name == "LC_CTYPE" || (!all.empty() && name == "LANG");
    });
    if (!all.empty()) {
        env.push_back("LANG=" + all);
    }
    env.push_back("LC_CTYPE=C.UTF-8");
    return env;
}

// "RRGGBB" in upper-case hex digits.
std::string colorToHex(const std::array<uint8_t, 3>& rgb) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t channel : rgb) {
        text += digits[channel >> 4];
        text += digits[channel & 0xF];
    }
    return text;
}

// The starting path as the file chooser wants it: absolute, or it is ignored.
std::string startPath(const std::string& start) {
    std::error_code ec;
    auto path = std::filesystem::absolute(start, ec);
    if (ec) {
        return start;
    }
    return path.lexically_normal().string();
}

} // namespace

std::optional<std::array<uint8_t, 3>> parseZenityColor(std::string_view text) {
    text = trim(text);
    if (text.starts_with('#')) {
        return parseHex(text.substr(1));
    }
    if (!text.ends_with(')')) {
        return std::nullopt;
    }
    text.remove_suffix(1);
    if (text.starts_with("rgba(")) {
        return parseFunctional(text.substr(5), 4);
    }
    if (text.starts_with("rgb(")) {
        return parseFunctional(text.substr(4), 3);
    }
    return std::nullopt;
}

bool ZenityDialogs::Outcome::displayFailed() const {
    return errorText.find("cannot open display") != std::string::npos;
}

ZenityDialogs::ZenityDialogs(std::string program, std::optional<std::string> searchPath)
    : program_(std::move(program)), searchPath_(std::move(searchPath)) {}

ZenityDialogs::Outcome ZenityDialogs::run(const std::vector<std::string>& args,
                                          bool endWithThisProgram) const {
    Outcome outcome;
    std::string path = findProgram(program_, searchPath_ ? *searchPath_ : defaultSearchPath());
    if (path.empty()) {
        writeLog("Could not show a dialog: " + program_ + " not found");
        outcome.errorText = unavailableText();
        return outcome;
    }
    std::vector<std::string> argv{program_};
    if (endWithThisProgram) {
        // setpriv sets the signal and then becomes zenity, which keeps it across exec.
        std::string setpriv = findProgram("setpriv", defaultSearchPath());
        if (!setpriv.empty()) {
            argv = {"setpriv", "--pdeathsig", "KILL", "--", path};
            path = setpriv;
        }
    }
    argv.insert(argv.end(), args.begin(), args.end());

    pid_t pid = -1;
    Pipe out;
    Pipe err;
    try {
        openPipe(out);
        openPipe(err);
        pid = spawnProgram(path, argv, StdStreams{-1, out.write.get(), err.write.get()}, dialogEnvironment());
    } catch (const std::runtime_error& e) {
        writeLog(std::string("Could not show a dialog: ") + e.what());
        outcome.errorText = unavailableText();
        return outcome;
    }
    out.write.reset();
    err.write.reset();
    outcome.ran = true;
    drain(out.read.get(), err.read.get(), outcome.output, outcome.errorText);
    outcome.exitStatus = waitFor(pid);
    if (outcome.output.ends_with('\n')) {
        outcome.output.pop_back();
    }
    if (outcome.displayFailed()) {
        writeLog("Could not show a dialog: " + std::string(trim(outcome.errorText)));
    }
    return outcome;
}

std::string ZenityDialogs::unavailableText() const {
    if (program_.find('/') == std::string::npos) {
        return program_ + " is not installed (apt install " + program_ + "), so no dialog can be shown";
    }
    return program_ + " cannot be run, so no dialog can be shown";
}

ZenityDialogs::Outcome ZenityDialogs::runShown(const std::vector<std::string>& args) const {
    Outcome o = run(args);
    if (!o.ran) {
        throw DialogUnavailable(o.errorText);
    }
    if (o.displayFailed()) {
        throw DialogUnavailable("No dialog can be shown: " + std::string(trim(o.errorText)));
    }
    return o;
}

std::string ZenityDialogs::answer(const std::vector<std::string>& args) const {
    Outcome o = runShown(args);
    // 0 is OK; 1 is Cancel or the window closed, 5 a timeout: no answer either way.
    return o.exitStatus == 0 ? o.output : std::string();
}

std::optional<std::string> ZenityDialogs::showTextInput(const std::string& title, const std::string& prompt,
                                                        const std::string& initial) {
    Outcome o = runShown({"--entry", "--title=" + title, "--text=" + prompt, "--entry-text=" + initial});
    // Only OK gives an answer, an emptied field included; Cancel, the window closed or a
    // timeout give none.
    if (o.exitStatus != 0) {
        return std::nullopt;
    }
    return o.output;
}

std::string ZenityDialogs::showFolderChooser(const std::string& start, const std::string& prompt) {
    std::vector<std::string> args{"--file-selection", "--directory", "--title=" + prompt};
    if (!start.empty()) {
        args.push_back("--filename=" + startPath(start));
    }
    return answer(args);
}

std::string ZenityDialogs::showFileChooser(const std::string& start, const std::string& prompt,
                                           const std::string& filter, const std::string& filterDesc) {
    std::vector<std::string> args{"--file-selection", "--title=" + prompt};
    if (!start.empty()) {
        args.push_back("--filename=" + startPath(start));
    }
    if (!filter.empty()) {
        // zenity takes "name | pattern"; without a name the pattern names itself. The first
        // filter is the one shown; "All files" lets the player pick a file named otherwise.
        args.push_back("--file-filter=" + (filterDesc.empty() ? filter : filterDesc + " | " + filter));
        args.push_back("--file-filter=All files | *");
    }
    return answer(args);
}

std::optional<std::array<uint8_t, 3>> ZenityDialogs::showColorChooser(const std::string& prompt,
                                                                      std::array<uint8_t, 3> initial) {
    Outcome o = runShown({"--color-selection", "--title=" + prompt, "--color=#" + colorToHex(initial)});
    if (o.exitStatus != 0) {
        return std::nullopt;
    }
    return parseZenityColor(o.output);
}

bool ZenityDialogs::showErrorBox(const std::string& title, const std::string& message) {
    // The box ends with the program: a box left on screen by a program that was killed
    // would answer to nobody.
    Outcome o = run({"--error", "--title=" + cutForReading(title, maxPopupTitle, 1),
                     "--text=" + cutForReading(message, maxPopupMessage, maxPopupLines), "--no-markup"},
                    true);
    // 0 is OK, 1 a box closed by its window button; anything else, or a box that found no
    // display, was never seen.
    return o.ran && (o.exitStatus == 0 || o.exitStatus == 1) && !o.displayFailed();
}

} // namespace wisp
