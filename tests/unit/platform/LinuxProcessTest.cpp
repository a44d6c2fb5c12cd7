#include "platform/linux/LinuxProcess.h"

#include "PlatformTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace wisp {
namespace {

using testing::FakeDosboxRecord;
using testing::ScopedEnv;
using testing::TempDir;

// Starts the stand-in emulator with its record and exit file in `dir`.
class StandIn {
public:
    StandIn(const TempDir& dir, LinuxProcessLauncher& launcher, std::vector<std::string> argv)
        : record_(dir.file("record.txt")), exitFile_(dir.file("exit")),
          recordEnv_("FAKE_DOSBOX_RECORD", record_), exitEnv_("FAKE_DOSBOX_EXIT_FILE", exitFile_) {
        // Started in the body because `child` is declared first: an initializer for it would run
        // before the two variables are set, and the child would not inherit them.
        child = launcher.start(argv, testing::fakeDosboxPath());
    }
    FakeDosboxRecord record() const {
        EXPECT_TRUE(testing::waitForFile(record_)) << "the stand-in never wrote its record";
        return FakeDosboxRecord::read(record_);
    }
    void exitWith(const std::string& code) const { testing::writeText(exitFile_, code); }

    // Public so that a test can reset it and give up the child while the exit file and the
    // variables stay in place.
    std::unique_ptr<ChildProcess> child;

private:
    // The two paths must stay declared above the ScopedEnv members, which are built from them.
    std::string record_;
    std::string exitFile_;
    ScopedEnv recordEnv_;
    ScopedEnv exitEnv_;
};

TEST(LinuxProcessTest, ReportsTheExitStatusOfFinishedPrograms) {
    struct Case {
        std::string program;
        int status;
    } cases[] = {{"/bin/true", 0}, {"/bin/false", 1}};
    LinuxProcessLauncher launcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        auto child = launcher.start({c.program}, c.program);
        EXPECT_EQ(testing::waitForExit(*child), c.status);
        // Once ended it stays ended with the same status.
        EXPECT_EQ(child->poll(), c.status);
    }
}

// The launcher's extra entries reach the child on top of the inherited environment,
// replacing a variable of the same name and leaving the others.
TEST(LinuxProcessTest, ExtraEnvironmentReachesTheChild) {
    TempDir dir;
    ScopedEnv inherited("WISP_TEST_INHERITED", "kept");
    ScopedEnv replaced("SDL_VIDEO_WINDOW_POS", "1,1");
    LinuxProcessLauncher launcher;
    launcher.setExtraEnvironment({"SDL_VIDEO_WINDOW_POS=1296,0"});
    const std::string out = dir.file("env.txt");
    // With `sh -c`, the first argument after the script becomes $0. The output path travels that
    // way, so it needs no quoting inside the script text.
    auto child = launcher.start(
        {"sh", "-c", "echo \"$SDL_VIDEO_WINDOW_POS $WISP_TEST_INHERITED\" > \"$0\"", out}, "/bin/sh");
    EXPECT_EQ(testing::waitForExit(*child), 0);
    EXPECT_EQ(testing::readText(out), "1296,0 kept\n");
}

// Guards against a poll that needs a second call to notice an exit: the child is known to be dead
// here, so the very first poll must return 0 and not an empty result.
TEST(LinuxProcessTest, FirstPollAfterTheExitSeesIt) {
    LinuxProcessLauncher launcher;
    auto child = launcher.start({"true"}, "/bin/true");
    // Wait for the exit without collecting it, so that the launcher's poll is the first to look.
    siginfo_t info{};
    // WNOWAIT leaves the child in a waitable state. A plain wait would collect the status and
    // leave nothing for poll() to report.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child->pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(child->poll(), 0);
}

TEST(LinuxProcessTest, RunningProgramPollsEmptyAndAKilledOneReportsItsSignal) {
    TempDir dir;
    LinuxProcessLauncher launcher;
    StandIn standIn(dir, launcher, {"dosbox"});
    // Waiting for the record proves that the program is really running before the poll and the
    // signal.
    standIn.record();
    EXPECT_EQ(standIn.child->poll(), std::nullopt);
    ASSERT_EQ(kill(standIn.child->pid(), SIGTERM), 0);
    // Death by a signal has no exit status of its own, so it is reported the way shells do:
    // SIGTERM is 15, which gives 143.
    EXPECT_EQ(testing::waitForExit(*standIn.child), 128 + SIGTERM);
}

TEST(LinuxProcessTest, ArgumentsArriveVerbatimWithoutAShell) {
    // Each risky entry holds something a shell would split, expand, unquote or drop, such as the
    // empty string. The first entry differs from the file that is run, so argv[0] must be passed
    // as given. In the last entry `b` and `e` are written as \x62 and \x65, because a hex escape
    // swallows any hex digits that follow it.
    const std::vector<std::string> argv = {"DOSBox.exe",
                                           "-conf",
                                           "/tmp/with space/omf.conf",
                                           "-c",
                                           "mount c \\\"/games/One Must Fall\\\"",
                                           "a;b && c | d",
                                           "it's \"quoted\"",
                                           "$HOME `id` $(id)",
                                           "*",
                                           "",
                                           "back\\slash",
                                           "tab\there",
                                           "\xC3\xBC\x62\x65r"};
    TempDir dir;
    LinuxProcessLauncher launcher;
    StandIn standIn(dir, launcher, argv);
    auto record = standIn.record();
    // Comparing whole lists also checks the count and the order, so a lost empty argument or a
    // split one shows up.
    EXPECT_EQ(record.all("arg"), argv);
    standIn.exitWith("0");
    EXPECT_EQ(testing::waitForExit(*standIn.child), 0);
}

TEST(LinuxProcessTest, StandardInputIsEmptyWhateverOursIs) {
    TempDir dir;
    LinuxProcessLauncher launcher;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int savedStdin = dup(STDIN_FILENO);
    // Our own standard input becomes a pipe, so a child that merely inherited it would not report
    // /dev/null.
    dup2(fds[0], STDIN_FILENO);
    std::unique_ptr<StandIn> standIn;
    // An exception must not skip the lines that restore standard input for the later tests. It
    // leaves `standIn` null, which the assertion after the cleanup reports.
    try {
        standIn = std::make_unique<StandIn>(dir, launcher, std::vector<std::string>{"dosbox"});
    } catch (...) {
    }
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->record().one("stdin"), "/dev/null");
    standIn->exitWith("0");
    EXPECT_EQ(testing::waitForExit(*standIn->child), 0);
}

TEST(LinuxProcessTest, StandardOutputAndErrorAreSharedAndOurLinesComeFirst) {
    TempDir dir;
    LinuxProcessLauncher launcher;
    std::string outFile = dir.file("out.txt");
    std::string errFile = dir.file("err.txt");
    // Text already buffered belongs to the real streams. Unflushed, it would end up in the files
    // and break the exact comparisons.
    std::fflush(stdout);
    std::fflush(stderr);
    int savedOut = dup(STDOUT_FILENO);
    int savedErr = dup(STDERR_FILENO);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::optional<int> status;
    {
        ScopedEnv say("FAKE_DOSBOX_SAY", "hello from the child");
        // Still in this program's buffer when the child starts.
        std::printf("logged before the start\n");
        // As in the test above, a failed start must still reach the code that restores the
        // streams. `status` then stays empty and fails the comparison with 0.
        try {
            StandIn standIn(dir, launcher, {"dosbox"});
            standIn.record();
            standIn.exitWith("0");
            status = testing::waitForExit(*standIn.child);
        } catch (...) {
        }
    }
    // Flushed while descriptor 1 still points at the file. After the dup2 any remaining text would
    // go to the real output.
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    for (int fd : {savedOut, savedErr, out, err}) {
        close(fd);
    }
    EXPECT_EQ(status, 0);
    // Our line comes first only if the buffer is flushed before the child begins to write. The
    // child says its line on both streams, hence the same text in the other file.
    EXPECT_EQ(testing::readText(outFile), "logged before the start\nhello from the child\n");
    EXPECT_EQ(testing::readText(errFile), "hello from the child\n");
}

// With an output file, both streams go there and not to ours; a flood is emptied away on a
// poll, and what the program says after it is its last output.
TEST(LinuxProcessTest, OutputFileKeepsTheProgramsLastWordsWithinItsBound) {
    TempDir dir;
    const std::string outputFile = dir.file("state/dosbox-output.txt");
    std::filesystem::create_directories(dir.file("state"));
    testing::writeText(outputFile, "an earlier run's words\n");
    // The launcher is given a function that returns the path, not the path itself.
    LinuxProcessLauncher launcher([&] { return std::filesystem::path(outputFile); });
    const std::string go = dir.file("go");
    // Writes 2,000,000 bytes of `x`, then "starting" on a line of its own, and waits for the `go`
    // file. The final message goes to standard error, so finding it later shows that this stream
    // reaches the file too.
    const std::string script = "head -c 2000000 /dev/zero | tr '\\0' x; echo; echo starting; "
                               "while [ ! -e '" +
                               go +
                               "' ]; do sleep 0.02; done; "
                               "echo 'Exit to error: no video device' >&2; exit 1";
    auto child = launcher.start({"sh", "-c", script}, "/bin/sh");
    // Polled while it runs, the file never stays far above its bound.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reading "starting" in the file means that the flood is over. The deadline keeps a broken run
    // from looping for ever.
    while (testing::readText(outputFile).find("starting") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        EXPECT_FALSE(child->poll().has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The file may have grown since the last poll in the loop, so one more comes right before its
    // size is measured.
    EXPECT_FALSE(child->poll().has_value());
    EXPECT_LE(std::filesystem::file_size(outputFile), static_cast<uintmax_t>(maxOutputFile));
    testing::writeText(go, "");
    EXPECT_EQ(testing::waitForExit(*child), 1);
    const std::string last = child->lastOutput();
    EXPECT_LE(last.size(), lastOutputBytes);
    EXPECT_NE(last.find("Exit to error: no video device\n"), std::string::npos) << last;
    // Text from a previous run must not be mistaken for this program's last words.
    EXPECT_EQ(testing::readText(outputFile).find("an earlier run"), std::string::npos);
    // Without an output file nothing is kept.
    LinuxProcessLauncher plain;
    auto quiet = plain.start({"true"}, "/bin/true");
    EXPECT_EQ(testing::waitForExit(*quiet), 0);
    EXPECT_EQ(quiet->lastOutput(), "");
}

// A program's standard output into a file is buffered in blocks by the C library; a line
// (sed's here, DOSBox's "IPXSERVER: Connect from ..." in a network game) must reach the file
// while the program still runs.
TEST(LinuxProcessTest, OutputFileReceivesEachLineWhileTheProgramRuns) {
    TempDir dir;
    const std::string outputFile = dir.file("dosbox-output.txt");
    LinuxProcessLauncher launcher([&] { return std::filesystem::path(outputFile); });
    const std::string go = dir.file("go");
    // sed copies its input unchanged, but its output is a file and would normally be held in a
    // block. The subshell keeps the pipe open until `go` exists, so sed cannot reach the end of
    // its input and flush for that reason.
    const std::string script = "(echo 'IPXSERVER: Connect from 10.0.0.2'; while [ ! -e '" + go +
                               "' ]; do sleep 0.02; done) | sed ''";
    auto child = launcher.start({"sh", "-c", script}, "/bin/sh");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child->lastOutput().find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at this point, so the line did not arrive through the flush at exit.
    EXPECT_FALSE(child->poll().has_value());
    EXPECT_EQ(child->lastOutput(), "IPXSERVER: Connect from 10.0.0.2\n");
    testing::writeText(go, "");
    EXPECT_EQ(testing::waitForExit(*child), 0);
}

TEST(LinuxProcessTest, LineBufferingKeepsWhatTheEnvironmentPreloads) {
    TempDir dir;
    const std::string library = dir.file("libstdbuf.so");
    testing::writeText(library, "");
    // The missing path comes first, so the search has to pass over it and take the one that
    // exists. An empty file is enough, as nothing here loads it.
    const std::vector<std::filesystem::path> libraries = {dir.file("missing.so"), library};
    // The library goes in front of an existing preload, separated by a space, and an old _STDBUF_O
    // gives way to L, which asks for line buffering. So "/opt/x.so" with "_STDBUF_O=0" becomes the
    // library plus " /opt/x.so" with "_STDBUF_O=L". An empty preload leaves no stray space, and
    // LD_PRELOADX must not match by its prefix.
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
    } cases[] = {
        {"nothing preloaded", {"HOME=/root"}, {"HOME=/root", "LD_PRELOAD=" + library, "_STDBUF_O=L"}},
        {"a preload kept after it",
         {"LD_PRELOAD=/opt/x.so", "_STDBUF_O=0"},
         {"LD_PRELOAD=" + library + " /opt/x.so", "_STDBUF_O=L"}},
        {"an empty preload", {"LD_PRELOAD="}, {"LD_PRELOAD=" + library, "_STDBUF_O=L"}},
        {"a lookalike name", {"LD_PRELOADX=1"}, {"LD_PRELOADX=1", "LD_PRELOAD=" + library, "_STDBUF_O=L"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineBufferedEnvironment(c.before, libraries), c.after) << c.name;
    }
    // With no library to be found the environment comes back as it was, without a lone _STDBUF_O.
    EXPECT_EQ(lineBufferedEnvironment({"HOME=/root"}, {dir.file("missing.so")}),
              std::vector<std::string>{"HOME=/root"});
}

TEST(LinuxProcessTest, StartFailureNamesTheProgramAndTheSystemError) {
    TempDir dir;
    std::string plain = dir.file("plain.txt");
    testing::writeText(plain, "not a program\n");
    std::string garbage = dir.file("garbage");
    testing::writeText(garbage, "\x01\x02 neither a binary nor a script\n");
    // The execute bit gets this file past the permission check, so it fails on its format with
    // ENOEXEC. The plain file lacks the bit and stops at EACCES.
    chmod(garbage.c_str(), 0755);
    // The last case gives an explicit length of 10 so that the string keeps its embedded nul.
    // Program arguments end at a nul, so it would arrive as "nul"; it must be refused with EINVAL
    // instead.
    struct Case {
        std::string executable;
        std::vector<std::string> argv;
        int error;
    } cases[] = {
        {dir.file("missing program"), {}, ENOENT},
        {dir.file("no/such/folder/dosbox"), {}, ENOENT},
        {dir.path().string(), {}, EACCES},
        {plain, {}, EACCES},
        {garbage, {}, ENOEXEC},
        {"", {}, ENOENT},
        {"/bin/true", {"true", std::string("nul\0inside", 10)}, EINVAL},
    };
    LinuxProcessLauncher launcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        try {
            // The failure has to come out of start() as an exception, not later as the exit status
            // of a child.
            launcher.start(c.argv, c.executable);
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            // The message ends in the bare error number: a missing program gives "... - Error 2",
            // as ENOENT is 2 on Linux.
            EXPECT_EQ(std::string(e.what()),
                      "Could not start program " + c.executable + " - Error " + std::to_string(c.error));
        }
    }
}

TEST(LinuxProcessTest, ReleasingARunningChildLeavesItRunningAndReapsItLater) {
    TempDir dir;
    LinuxProcessLauncher launcher;
    StandIn standIn(dir, launcher, {"dosbox"});
    standIn.record();
    // Taken before the reset, since the handle is gone afterwards.
    pid_t pid = standIn.child->pid();
    standIn.child.reset();
    // Signal 0 delivers nothing and just asks whether the process exists.
    EXPECT_EQ(kill(pid, 0), 0) << "the child was killed";
    EXPECT_EQ(launcher.orphanCount(), 1u);

    standIn.exitWith("0");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The child needs a moment to exit after its file is written, so reaping is tried again until
    // the count drops or the deadline passes.
    while (launcher.orphanCount() > 0 && std::chrono::steady_clock::now() < until) {
        launcher.reapOrphans();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(launcher.orphanCount(), 0u);
    // Reaped, not left a zombie.
    pid_t again = waitpid(pid, nullptr, WNOHANG);
    // Copied at once, because the expectation in between could change errno.
    int error = errno;
    EXPECT_EQ(again, -1);
    // ECHILD says that the kernel no longer knows this child; a zombie would have made waitpid
    // return its pid.
    EXPECT_EQ(error, ECHILD);
}

TEST(LinuxProcessTest, FindProgramSearchesLikeAShellWithoutRunningOne) {
    TempDir dir;
    auto first = dir.path() / "first";
    auto second = dir.path() / "second";
    // A directory normally carries execute bits, so `tool-dir` checks that such a match is not
    // taken for a program.
    std::filesystem::create_directories(first / "tool-dir");
    std::filesystem::create_directories(second);
    testing::writeText((first / "tool").string(), "not executable");
    testing::writeText((second / "tool").string(), "#!/bin/true\n");
    chmod((second / "tool").c_str(), 0755);
    // Holds empty entries, a folder that does not exist and one with a trailing slash. The
    // expected result for `tool` has a single slash, so the separator must not be doubled.
    std::string path = "::/nonexistent:" + first.string() + ":" + second.string() + "/";

    // `tool` is found in `second` because the copy in `first` is not executable. A name with a
    // slash skips the search and comes back unchanged, even though this test creates no such file.
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"tool", (second / "tool").string()},   {"tool-dir", ""},           {"absent", ""}, {"", ""},
        {"./relative/tool", "./relative/tool"}, {"/abs/tool", "/abs/tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findProgram(c.name, path), c.expected);
    }
}

} // namespace
} // namespace wisp
