/*
 * Checks how log lines are formatted, folded, cut and stored, and how error popups are logged and
 * shown. Redirecting output to the log file affects a whole process, so those tests do it in a
 * forked child and the parent then reads the file left behind. Such a child redirects first, then
 * writes, then tears logging down, except for the one that is killed on purpose. The tests that
 * pass true as the debug flag stay in this process and capture standard output instead.
 */
#include "platform/Log.h"

#include "fakes/TestSupport.h"
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace wisp {
namespace {

namespace fs = std::filesystem;

TEST(LogTest, TimestampedLinesHaveNoLeadingZeros) {
    // The third and the last number of each time do not appear in the line: {2024, 3, 4, 7, 9, 5,
    // 3, 120} gives 3-7-2024 9:5:3. The second body has a percent sign, which must come through as
    // plain text.
    struct Case {
        SystemTime time;
        std::string body, line;
    } cases[] = {
        {{2024, 3, 4, 7, 9, 5, 3, 120}, "Starting Wisp", "[3-7-2024 9:5:3] Starting Wisp\n"},
        {{2026, 12, 2, 15, 23, 59, 0, 0}, "C:\\GAMES\\100%\\", "[12-15-2026 23:59:0] C:\\GAMES\\100%\\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTimestampedLine(c.time, c.body), c.line);
    }
}

// Runs `body` in a child process whose working folder is `dir`; returns its exit status.
int inChild(const fs::path& dir, const std::function<void()>& body) {
    // Buffered text would be copied by fork and written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(3);
        }
        // A failed gtest expectation in here would be recorded in the child's memory and lost. A
        // body reports trouble through _exit with a nonzero status, which the caller compares with
        // 0.
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips the exit handlers and static destructors copied from the test runner. It
        // does not flush stdio either, hence the two calls before it.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit status can equal, as those lie between 0
    // and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LogTest, WithoutDebugBothStreamsAppendTimestampedLinesToTheLogFile) {
    test::TempDir temp;
    const fs::path& dir = temp.path();
    // Two runs of the program: the second run's lines follow the first's.
    for (const char* run : {"first", "second"}) {
        ASSERT_EQ(inChild(dir,
                          [run] {
                              if (!redirectOutputToLogFile()) {
                                  _exit(4);
                              }
                              // The percent sequences would be altered or read missing arguments
                              // if the text were ever used as a format string.
                              writeLogAs(false, std::string(run) + " 100% %s %n");
                              showErrorPopupAs(false, "Runtime Error", run);
                              // Written straight to stdout, past the logging functions, so it
                              // carries no timestamp.
                              std::fputs("plain line\n", stdout);
                              tearDownLogging();
                          }),
                  0);
    }
    std::string log = readTextFile(dir / "logfile.txt", 1 << 20);
    // Timestamped lines must come in the order written, with the second run after the first. The
    // raw line's place is left open: the pattern accepts it after any of the four.
    std::regex expected(R"(\[\d{1,2}-\d{1,2}-\d{4} \d{1,2}:\d{1,2}:\d{1,2}\] first 100% %s %n
(plain line
)?\[[^\]]+\] Runtime Error - first
(plain line
)?\[[^\]]+\] second 100% %s %n
(plain line
)?\[[^\]]+\] Runtime Error - second
(plain line
)?)");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

// The log file may live in another folder than the working one (the per-user state folder).
TEST(LogTest, TheLogFileGoesWhereItIsSet) {
    test::TempDir temp;
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "state");
    ASSERT_EQ(inChild(dir,
                      [&] {
                          // Set before the redirect, so that the log is opened at this path and
                          // not in the working folder.
                          setLogFilePath(dir / "state" / "logfile.txt");
                          if (!redirectOutputToLogFile()) {
                              _exit(4);
                          }
                          writeLogAs(false, "Starting Wisp");
                          tearDownLogging();
                      }),
              0);
    EXPECT_NE(readTextFile(dir / "state" / "logfile.txt", 1 << 20).find("] Starting Wisp\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "logfile.txt"));
}

// A program killed without warning leaves every line it wrote in the log: each one reaches
// the file as it is written.
TEST(LogTest, AKilledProgramLeavesItsLastLineInTheLog) {
    test::TempDir temp;
    const fs::path& dir = temp.path();
    std::fflush(stdout);
    std::fflush(stderr);
    // Forks directly because inChild turns a death by signal into -1, while this test needs to
    // know which signal it was.
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0 || !redirectOutputToLogFile()) {
            _exit(4);
        }
        for (int i = 0; i < 50; ++i) {
            writeLogAs(false, "line " + std::to_string(i));
        }
        writeLogAs(false, "the last line before the kill");
        // SIGKILL cannot be caught, so no flush or teardown runs after it. What the parent finds
        // must have reached the file when it was written.
        kill(getpid(), SIGKILL);
        // Reached only if the kill failed; the parent then sees a normal exit and its assertion
        // fails.
        _exit(5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string log = readTextFile(dir / "logfile.txt", 1 << 20);
    EXPECT_NE(log.find("] the last line before the kill\n"), std::string::npos) << log;
}

// At start a log over 1 MiB is moved aside (replacing an older one); a smaller one is kept.
TEST(LogTest, ALargeLogIsMovedAsideAtStart) {
    // The two sizes sit on either side of the limit: a log of exactly maxLogFileSize stays, and
    // one more byte moves it.
    struct Case {
        const char* name;
        uintmax_t size;
        bool movedAside;
    } cases[] = {{"exactly 1 MiB stays", maxLogFileSize, false},
                 {"one byte more moves", maxLogFileSize + 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir temp;
        const fs::path& dir = temp.path();
        // Present in both cases, to show that a move replaces it and that no move leaves it alone.
        test::writeText(dir / "logfile.old.txt", "older still");
        test::writeText(dir / "logfile.txt", std::string(c.size, 'x'));
        ASSERT_EQ(inChild(dir,
                          [] {
                              if (!redirectOutputToLogFile()) {
                                  _exit(4);
                              }
                              writeLogAs(false, "new run");
                              tearDownLogging();
                          }),
                  0);
        std::string log = readTextFile(dir / "logfile.txt", 4 << 20);
        std::string old = readTextFile(dir / "logfile.old.txt", 4 << 20);
        if (c.movedAside) {
            EXPECT_EQ(old.size(), c.size);
            // Neither the timestamp nor "new run" contains an `x`, so finding one would mean that
            // old content stayed behind.
            EXPECT_EQ(log.find('x'), std::string::npos);
        } else {
            EXPECT_EQ(old, "older still");
            // The old content must still be the start of the file, with the new line appended
            // after it.
            EXPECT_EQ(log.substr(0, c.size), std::string(c.size, 'x'));
        }
        EXPECT_NE(log.find("] new run\n"), std::string::npos);
    }
}

// A line repeated in a row is written at once, then once more with its count when another
// line comes or the log ends.
TEST(LogTest, RepeatedLinesAreFoldedWithTheirCount) {
    testing::internal::CaptureStdout();
    writeLogAs(true, "start");
    // The first of the 1000 is written at once. The rest are held back until "twice" arrives,
    // which brings out the single line with the count.
    for (int i = 0; i < 1000; ++i) {
        writeLogAs(true, "Error! Could not write memory");
    }
    // A line seen just twice is repeated as it is, without a count, since the note would save
    // nothing.
    writeLogAs(true, "twice");
    writeLogAs(true, "twice");
    writeLogAs(true, "between");
    writeLogAs(true, "at the end");
    writeLogAs(true, "at the end");
    writeLogAs(true, "at the end");
    // No other line follows the last three, so their count would stay pending without this call.
    // It must come before the capture ends.
    flushRepeatedLine();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "start\n"
                   "Error! Could not write memory\n"
                   "Error! Could not write memory (1000 times in a row)\n"
                   "twice\n"
                   "twice\n"
                   "between\n"
                   "at the end\n"
                   "at the end (3 times in a row)\n");
}

TEST(LogTest, WithDebugLinesArePlainOnStandardOutput) {
    test::TempDir temp;
    const fs::path& dir = temp.path();
    test::ScopedWorkingDirectory inTemp(dir);
    std::vector<std::string> shown;
    // The presenter refers to the local `shown`, so it has to be removed before the test returns;
    // a later popup would otherwise write to a dead vector.
    setPopupPresenter([&](const std::string& t, const std::string& m) { shown.push_back(t + "|" + m); });
    testing::internal::CaptureStdout();
    writeLogAs(true, "C:\\GAMES\\100%\\");
    showErrorPopupAs(true, "Runtime Error", "boom %d");
    std::string out = testing::internal::GetCapturedStdout();
    setPopupPresenter(nullptr);
    EXPECT_EQ(out, "C:\\GAMES\\100%\\\nRuntime Error - boom %d\n");
    // The box is still shown.
    EXPECT_EQ(shown, std::vector<std::string>{"Runtime Error|boom %d"});
    // No log file is made in the working folder.
    EXPECT_FALSE(fs::exists(dir / "logfile.txt"));
}

TEST(LogTest, LongTextsAreCutToAReadableLength) {
    // The note counts the bytes left out. Two lines of "one\ntwo\nthree" keep 7 of 13 bytes, and
    // the 6 left include the newline before "three". In the last case a cut at 4 would split the
    // two-byte character, so it moves back to 3 and leaves 3 bytes.
    struct Case {
        const char* label;
        std::string text;
        size_t maxBytes;
        size_t maxLines;
        std::string cut;
    } cases[] = {
        {"short text unchanged", "abc", 3, 1, "abc"},
        {"bytes", "abcdef", 4, 10, "abcd [... 2 more bytes]"},
        {"lines", "one\ntwo\nthree", 100, 2, "one\ntwo [... 6 more bytes]"},
        {"never inside a character", "caf\xc3\xa9!", 4, 10, "caf [... 3 more bytes]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cutForReading(c.text, c.maxBytes, c.maxLines), c.cut);
    }

    // A damaged file's whole content reaches neither the box nor the log whole.
    std::vector<std::string> shown;
    setPopupPresenter([&](const std::string& t, const std::string& m) { shown.push_back(t + "|" + m); });
    testing::internal::CaptureStdout();
    showErrorPopupAs(true, "Failed to load Settings", std::string(50'000'000, '['));
    writeLogAs(true, std::string(50'000'000, '['));
    std::string out = testing::internal::GetCapturedStdout();
    setPopupPresenter(nullptr);
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(shown.size(), 1u);
    // The extra 64 bytes leave room for the separator and the notes about cut text.
    EXPECT_LE(shown[0].size(), maxPopupTitle + maxPopupMessage + 64);
    // Two entries are expected, the popup's own log line and the direct one, each with 64 bytes to
    // spare for its note and newline.
    EXPECT_LE(out.size(), 2 * (maxLogLine + 64));
}

} // namespace
} // namespace wisp
