/*
 * Starts real child processes through Win32ProcessLauncher, in one test wrapped in a ProcessWatch,
 * and checks what comes back: exit status, error text, command line or log file. The child takes
 * its orders from WISP_CHILD_ variables, so these are set before the start, when it inherits them,
 * and its command line stays free for the text under test. Tests then wait for the child to end
 * before they read what it wrote. A ProcessGuard made right after the start kills a child still
 * running when a test leaves early.
 */
#include "platform/win32/Win32Process.h"

#include "Win32TestSupport.h"
#include "dosbox/DosBoxCommand.h"
#include "fakes/TestSupport.h"
#include "platform/ProcessWatch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace wisp {
namespace {

using test::childProgram;
using test::ProcessGuard;
using test::ScopedVariable;
using test::waitForEnd;

TEST(Win32ProcessTest, EndedChildReportsItsExitStatusEveryTime) {
    // 259 is STILL_ACTIVE's value: a child that exits with it has ended all the same.
    for (unsigned long status : {0ul, 7ul, 259ul, 0xC0000005ul}) {
        ScopedVariable mode("WISP_CHILD_MODE", "exit");
        ScopedVariable code("WISP_CHILD_STATUS", std::to_string(status));
        Win32ProcessLauncher launcher;
        auto child = launcher.start({}, childProgram().string());
        ProcessGuard guard(child->pid());
        auto ended = waitForEnd(*child);
        // A time-out leaves the optional empty, so the test stops here before the dereference
        // below.
        ASSERT_TRUE(ended.has_value()) << status;
        // The status comes back as a signed int with the same bits: 0xC0000005 is expected as
        // -1073741819.
        EXPECT_EQ(*ended, static_cast<int>(status));
        EXPECT_EQ(child->poll(), ended);
    }
}

TEST(Win32ProcessTest, RunningChildIsNotEndedUntilItExits) {
    ScopedVariable mode("WISP_CHILD_MODE", "sleep");
    // Long enough for the two checks after the start to run while the child still sleeps.
    ScopedVariable millis("WISP_CHILD_MILLIS", "1500");
    ProcessWatch watch(std::make_unique<Win32ProcessLauncher>());
    watch.start({}, childProgram().string());
    ProcessGuard guard(watch.pid());
    EXPECT_TRUE(watch.running());
    EXPECT_EQ(watch.poll(), std::nullopt);
    std::optional<int> status;
    // Gives up after 2000 rounds of at least 10 ms, about 20 s.
    for (int i = 0; i < 2000 && !status; ++i) {
        status = watch.poll();
        Sleep(10);
    }
    // An empty optional does not equal 0, so a child that never ended fails here too.
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(watch.running());
}

TEST(Win32ProcessTest, ProgramThatCannotStartThrowsWithTheSystemError) {
    test::TempDir temp;
    Win32ProcessLauncher launcher;
    // The message names the executable, not the command line; an empty one leaves two blanks
    // before the dash.
    struct Case {
        std::string executable;
        std::string message;
    } cases[] = {
        {temp.file("missing.exe"), "Could not start program " + temp.file("missing.exe") + " - Error 2"},
        {"", "Could not start program  - Error 2"},
    };
    for (const Case& c : cases) {
        try {
            launcher.startCommandLine(c.executable, "missing.exe");
            // Reached only when nothing was thrown; it records the failure and lets the next case
            // run.
            ADD_FAILURE() << c.executable;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Starts the child copied into `folder` with `command` as its command line and returns what
// it saw: its command line, then one argument per line.
std::vector<std::string> seenBy(const std::filesystem::path& program, const std::string& commandLine,
                                const test::TempDir& temp) {
    std::string out = temp.file("seen.txt");
    ScopedVariable mode("WISP_CHILD_MODE", "args");
    ScopedVariable file("WISP_CHILD_OUT", out);
    Win32ProcessLauncher launcher;
    auto child = launcher.startCommandLine(toUtf8(program.wstring()), commandLine);
    ProcessGuard guard(child->pid());
    // The child writes the file before it exits, so reading must wait for its end.
    EXPECT_EQ(waitForEnd(*child), 0);
    std::istringstream lines(test::readText(std::filesystem::path(toWide(out))));
    std::vector<std::string> seen;
    // An empty argument is an empty line and stays an element; an argument holding a line break
    // would be split in two.
    for (std::string line; std::getline(lines, line);) {
        seen.push_back(line);
    }
    return seen;
}

TEST(Win32ProcessTest, DosBoxCommandLineArrivesUnchangedWithNonAsciiPaths) {
    test::TempDir temp;
    // DOSBox stand-in and game in folders whose names need quoting and UTF-16.
    std::filesystem::path dosboxFolder = temp.path() / std::filesystem::path(toWide("DOSBox Ünïcødé 日本"));
    std::filesystem::path gameFolder = temp.path() / std::filesystem::path(toWide("Spiele Жар-птица"));
    std::filesystem::create_directories(dosboxFolder);
    std::filesystem::create_directories(gameFolder);
    std::filesystem::path program = dosboxFolder / "dosbox.exe";
    std::filesystem::copy_file(childProgram(), program);

    DosBoxLaunch launch;
    launch.dosboxPath = toUtf8(program.wstring());
    launch.omfPath = toUtf8(gameFolder.wstring());
    launch.omfConfPath = toUtf8((gameFolder / "omf.conf").wstring());
    for (std::optional<std::string> replay :
         {std::optional<std::string>(), std::optional<std::string>("REC01.REC")}) {
        launch.replayFile = replay;
        DosBoxCommand command = buildDosBoxCommand(launch);
        std::vector<std::string> seen = seenBy(program, command.commandLine, temp);
        // The extra element is the whole command line at index 0, which shifts argument i to
        // seen[i + 1].
        ASSERT_EQ(seen.size(), command.arguments.size() + 1);
        EXPECT_EQ(seen[0], command.commandLine);
        for (size_t i = 0; i < command.arguments.size(); ++i) {
            EXPECT_EQ(seen[i + 1], command.arguments[i]) << i;
        }
    }
}

TEST(Win32ProcessTest, ArgumentVectorIsQuotedSoThatTheChildSplitsItBack) {
    test::TempDir temp;
    // Backslashes matter only before a quote, where they must be doubled: a\\"b needs five, four
    // for the two backslashes and one for the quote.
    std::vector<std::vector<std::string>> vectors = {
        {"child", "plain", "with blank", ""},
        {"child", "quote\"inside", "trailing\\", "C:\\path with blank\\", "a\\\\\"b"},
        {"child", "ünï cødé", "Жар"},
    };
    for (const auto& argv : vectors) {
        std::string line = joinWindowsArguments(argv);
        // The program is passed separately, so the first argument can be plain "child".
        std::vector<std::string> seen = seenBy(childProgram(), line, temp);
        ASSERT_EQ(seen.size(), argv.size() + 1) << line;
        for (size_t i = 0; i < argv.size(); ++i) {
            EXPECT_EQ(seen[i + 1], argv[i]) << line;
        }
    }
}

TEST(Win32ProcessTest, LogRedirectionWithoutDebugPutsBothStreamsIntoTheLogFile) {
    test::TempDir temp;
    ScopedVariable mode("WISP_CHILD_MODE", "log");
    // In this mode the variable names a folder, which the child makes its current one before it
    // opens logfile.txt.
    ScopedVariable folder("WISP_CHILD_OUT", temp.path().string());
    // Two runs: the second run's lines follow the first's.
    for (int run = 0; run < 2; ++run) {
        Win32ProcessLauncher launcher;
        auto child = launcher.start({}, childProgram().string());
        ProcessGuard guard(child->pid());
        ASSERT_EQ(waitForEnd(*child), 0);
    }
    // The log is a text file in Windows' sense: its lines end in CR LF.
    std::string log = test::readText(temp / "logfile.txt");
    EXPECT_NE(log.find("\r\n"), std::string::npos);
    // With CR gone, the searches below can match plain line ends.
    std::erase(log, '\r');
    // The percent signs must arrive as written, which shows that the text was not taken as a
    // format.
    std::string once = "] logged 100% %s\n";
    size_t first = log.find(once);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from just past the first match finds the second run's line, so that run appended
    // and did not empty the file.
    EXPECT_NE(log.find(once, first + 1), std::string::npos) << log;
    for (const char* line : {"] Runtime Error - popup line\n", "\nplain line\n", "\nstandard error line\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    }
}

} // namespace
} // namespace wisp
