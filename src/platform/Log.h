#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wisp {

// Build constant: true logs plain lines to standard output; false redirects standard
// output and standard error to "logfile.txt" and stamps every line with UTC time.
#ifndef WISP_DEBUG
#define WISP_DEBUG 1
#endif
inline constexpr bool debug = WISP_DEBUG != 0;

// One UTC wall-clock reading, as the timestamp of a log line uses it.
struct SystemTime {
    uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

SystemTime utcNow();

// "[3-7-2024 9:5:3] body\n": no leading zeros, four-digit year.
std::string formatTimestampedLine(const SystemTime& time, std::string_view body);

// Writes one line to `out`, plain when `plain` is set, timestamped otherwise. The text is
// written as bytes, never interpreted as a format. Write errors are ignored.
void writeLine(std::FILE* out, bool plain, std::string_view body, const SystemTime& time);

// Shows a modal error box. The application installs one that uses the desktop's dialogs;
// until then (and in tests) popups are only logged.
using PopupPresenter = std::function<void(const std::string& title, const std::string& message)>;
void setPopupPresenter(PopupPresenter presenter);
// While set, popups go here instead of to the presenter (still logged): a modal box would stop
// the loop while a game runs, with pad and dummy keys held down. Empty to stop diverting.
void setPopupDiverter(PopupPresenter diverter);

// Longest texts shown or logged: a popup's title and message, and one log line. Longer ones
// are cut (see cutForReading) so that a damaged file's content can never make a box that
// cannot be shown or closed, nor flood the log.
inline constexpr size_t maxPopupTitle = 200;
inline constexpr size_t maxPopupMessage = 2000;
inline constexpr size_t maxPopupLines = 25;
inline constexpr size_t maxLogLine = 8000;

// `text` cut to at most `maxBytes` bytes and `maxLines` lines, never inside a UTF-8
// character, with " [... N more bytes]" after the cut. Shorter text is returned unchanged.
std::string cutForReading(std::string_view text, size_t maxBytes, size_t maxLines = SIZE_MAX);

// Writes one log line. A line equal to the one before is not written again at once: it is
// counted, and written once more with its count when another line comes or the log ends
// (flushRepeatedLine), so a message repeated every frame cannot fill the disk.
void writeLog(std::string_view message);
// Ends the current run of a repeated line: writes its count if repeats are unwritten, and
// the next line is written whatever it is.
void flushRepeatedLine();
// "<body> (N times in a row)": how a repeated line is written at the end of its run.
std::string repeatedLineText(std::string_view body, uint64_t times);
// A plain line on standard output, never timestamped: the low-level lines of the game link
// ("Entry pointer at ...", the playback lines). Flushed at once.
void printLine(std::string_view line);
void showErrorPopup(std::string_view title, std::string_view message);

// What an exception says, for a popup: its text, or "Unknown Error" when it says nothing.
std::string messageOf(const std::exception& e);

// The same, for an explicit value of `debug` (the two above pass the built one).
void writeLogAs(bool debugMode, std::string_view message);
void showErrorPopupAs(bool debugMode, std::string_view title, std::string_view message);

// The file the log is redirected to: "logfile.txt" in the working folder unless set (always
// named logFileName).
void setLogFilePath(std::filesystem::path path);
const std::filesystem::path& logFilePath();

inline constexpr const char* logFileName = "logfile.txt";
// Beside the log: what the last DOSBox started printed (Linux).
inline constexpr const char* dosboxOutputFileName = "dosbox-output.txt";
inline constexpr const char* oldLogFileName = "logfile.old.txt";
// A log file larger than this at start is moved aside to oldLogFileName (replacing the one
// there), so the log holds at most about twice this.
inline constexpr uintmax_t maxLogFileSize = 1024 * 1024;
// Moves `dir`/logfile.txt to `dir`/logfile.old.txt when it is larger than maxLogFileSize.
void setAsideLargeLogFile(const std::filesystem::path& dir);

// With `debug` false: reopens standard output onto the log file in append mode (after
// setting a large one aside) and makes standard error a duplicate of it. Lines are flushed
// as they are written. Without a file the program carries on, unlogged.
void setUpLogging();
void tearDownLogging();
// The redirection itself, whatever `debug` says; false when the file cannot be opened.
bool redirectOutputToLogFile();
// Each system's way of it (platform/linux/LinuxLog.cpp, platform/win32/Win32Log.cpp): reopens
// standard output onto the end of `path` and makes standard error share it. Returns the
// reopened stream, or null when the file cannot be opened.
std::FILE* reopenOutputOnto(const std::filesystem::path& path);

} // namespace wisp
