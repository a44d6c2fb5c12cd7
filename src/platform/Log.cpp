#include "platform/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace wisp {

namespace {

PopupPresenter& presenter() {
    static PopupPresenter instance;
    return instance;
}

PopupPresenter& diverter() {
    static PopupPresenter instance;
    return instance;
}

std::filesystem::path& logPath() {
    static std::filesystem::path path = "logfile.txt";
    return path;
}

std::FILE*& logFile() {
    static std::FILE* file = nullptr;
    return file;
}

// The last line written by writeLog and how many times it came again since, unwritten.
struct RepeatedLine {
    std::string body;
    bool plain = false;
    bool any = false;
    uint64_t repeats = 0;
};

RepeatedLine& lastLine() {
    static RepeatedLine line;
    return line;
}

} // namespace

SystemTime utcNow() {
    using namespace std::chrono;
    const auto now = std::chrono::floor<milliseconds>(system_clock::now());
    const auto today = std::chrono::floor<days>(now);
    const year_month_day date(today);
    const hh_mm_ss time(now - today);
    SystemTime t;
    t.year = static_cast<uint16_t>(static_cast<int>(date.year()));
    t.month = static_cast<uint16_t>(static_cast<unsigned>(date.month()));
    t.dayOfWeek = static_cast<uint16_t>(weekday(today).c_encoding());
    t.day = static_cast<uint16_t>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<uint16_t>(time.hours().count());
    t.minute = static_cast<uint16_t>(time.minutes().count());
    t.second = static_cast<uint16_t>(time.seconds().count());
    t.milliseconds = static_cast<uint16_t>(time.subseconds().count());
    return t;
}

std::string formatTimestampedLine(const SystemTime& t, std::string_view body) {
    std::string line = "[";
    line += std::to_string(t.month) + "-" + std::to_string(t.day) + "-" + std::to_string(t.year) + " ";
    line += std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) + "] ";
    line += body;
    line += '\n';
    return line;
}

void writeLine(std::FILE* out, bool plain, std::string_view body, const SystemTime& time) {
    if (out == nullptr) {
        return;
    }
    if (plain) {
        std::fwrite(body.data(), 1, body.size(), out);
        std::fputc('\n', out);
        // Plain lines go to a terminal or a test's pipe: keep them in order with DOSBox's.
        std::fflush(out);
    } else {
        std::string line = formatTimestampedLine(time, body);
        std::fwrite(line.data(), 1, line.size(), out);
        // Each line reaches the file as it is written: a crash must not take the last ones
        // with it (on Windows a file's stream is fully buffered, whatever was asked).
        std::fflush(out);
    }
}

void setLogFilePath(std::filesystem::path path) {
    logPath() = std::move(path);
}

const std::filesystem::path& logFilePath() {
    return logPath();
}

void setPopupPresenter(PopupPresenter p) {
    presenter() = std::move(p);
}

void setPopupDiverter(PopupPresenter d) {
    diverter() = std::move(d);
}

void writeLog(std::string_view message) {
    writeLogAs(debug, message);
}

std::string messageOf(const std::exception& e) {
    std::string what = e.what();
    return what.empty() ? "Unknown Error" : what;
}

void showErrorPopup(std::string_view title, std::string_view message) {
    showErrorPopupAs(debug, title, message);
}

std::string cutForReading(std::string_view text, size_t maxBytes, size_t maxLines) {
    size_t end = std::min(text.size(), maxBytes);
    size_t lines = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n' && ++lines > maxLines) {
            end = i;
            break;
        }
    }
    if (end == text.size()) {
        return std::string(text);
    }
    // Back to the start of a UTF-8 character.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    std::string cut(text.substr(0, end));
    cut += " [... " + std::to_string(text.size() - end) + " more bytes]";
    return cut;
}

void writeLogAs(bool debugMode, std::string_view message) {
    std::string cut;
    if (message.size() > maxLogLine) {
        cut = cutForReading(message, maxLogLine);
        message = cut;
    }
    RepeatedLine& last = lastLine();
    if (last.any && last.plain == debugMode && last.body == message) {
        ++last.repeats;
        return;
    }
    flushRepeatedLine();
    writeLine(stdout, debugMode, message, debugMode ? SystemTime{} : utcNow());
    last.body.assign(message);
    last.plain = debugMode;
    last.any = true;
}

std::string repeatedLineText(std::string_view body, uint64_t times) {
    return std::string(body) + " (" + std::to_string(times) + " times in a row)";
}

void flushRepeatedLine() {
    RepeatedLine& last = lastLine();
    // The run ends here: the next line is written whatever it is.
    last.any = false;
    if (last.repeats == 0) {
        return;
    }
    const uint64_t times = last.repeats + 1;
    last.repeats = 0;
    // A line seen twice is simply written again; more often, once with its count.
    std::string text = times == 2 ? last.body : repeatedLineText(last.body, times);
    writeLine(stdout, last.plain, text, last.plain ? SystemTime{} : utcNow());
}

void showErrorPopupAs(bool debugMode, std::string_view fullTitle, std::string_view fullMessage) {
    const std::string titleText = cutForReading(fullTitle, maxPopupTitle, 1);
    const std::string messageText = cutForReading(fullMessage, maxPopupMessage, maxPopupLines);
    std::string_view title = titleText;
    std::string_view message = messageText;
    std::string body;
    body.reserve(title.size() + message.size() + 3);
    body.append(title).append(" - ").append(message);
    flushRepeatedLine();
    if (debugMode) {
        writeLine(stdout, true, body, SystemTime{});
    } else {
        // Both streams share the log file: keep its lines in the order they happened.
        std::fflush(stdout);
        writeLine(stderr, false, body, utcNow());
        std::fflush(stderr);
    }
    if (diverter()) {
        diverter()(std::string(title), std::string(message));
    } else if (presenter()) {
        presenter()(std::string(title), std::string(message));
    }
}

void setUpLogging() {
    if (!debug) {
        redirectOutputToLogFile();
    }
}

void setAsideLargeLogFile(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path log = dir / logFileName;
    const auto size = std::filesystem::file_size(log, ec);
    if (ec || size <= maxLogFileSize) {
        return;
    }
    const std::filesystem::path old = dir / oldLogFileName;
    // Windows does not rename over an existing file.
    std::filesystem::remove(old, ec);
    std::filesystem::rename(log, old, ec);
}

bool redirectOutputToLogFile() {
    // Only here, before the file is opened: later DOSBox holds it open too.
    setAsideLargeLogFile(logPath().has_parent_path() ? logPath().parent_path() : std::filesystem::path("."));
    logFile() = reopenOutputOnto(logPath());
    return logFile() != nullptr;
}

void tearDownLogging() {
    flushRepeatedLine();
    if (logFile() == nullptr) {
        return;
    }
    std::fflush(stderr);
    std::fclose(logFile());
    logFile() = nullptr;
}

void printLine(std::string_view line) {
    flushRepeatedLine();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace wisp
