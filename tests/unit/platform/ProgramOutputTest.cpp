// Asking a program something: real child processes (coreutils), none left behind.

#include "platform/ProgramOutput.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace wisp {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// No child of this test process is left, running or unreaped.
void expectNoChildLeft() {
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ProgramOutputTest, ArgumentsArriveAsGivenWithoutAShell) {
    // A shell would expand, split and redirect these.
    ProgramOutput out =
        runForOutput("/usr/bin/printf", {"%s|", "$HOME", "a b", "'q'", "x;y", "> z", "*"}, 5s, 4096);
    EXPECT_EQ(out.text, "$HOME|a b|'q'|x;y|> z|*|");
    EXPECT_EQ(out.exitStatus, 0);
    EXPECT_FALSE(out.truncated);
    expectNoChildLeft();
}

// What a program logs on standard error stays out of its answer (DOSBox Staging logs there).
TEST(ProgramOutputTest, OnlyStandardOutputIsKeptWithTheExitStatus) {
    ProgramOutput out = runForOutput("/bin/ls", {"/no/such/folder"}, 5s, 4096);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(out.exitStatus, 2);
    expectNoChildLeft();
}

TEST(ProgramOutputTest, AProgramThatRunsOnIsEndedAtTheTimeLimit) {
    auto from = SteadyClock::now();
    ProgramOutput out = runForOutput("/bin/sleep", {"30"}, 300ms, 4096);
    EXPECT_LT(SteadyClock::now() - from, 5s);
    EXPECT_FALSE(out.exitStatus.has_value());
    EXPECT_TRUE(out.text.empty());
    expectNoChildLeft();
}

TEST(ProgramOutputTest, AFloodIsCutAtTheBoundAndEnded) {
    auto from = SteadyClock::now();
    ProgramOutput out = runForOutput("/usr/bin/yes", {"flood"}, 10s, 1000);
    EXPECT_LT(SteadyClock::now() - from, 5s);
    EXPECT_TRUE(out.truncated);
    EXPECT_EQ(out.text.size(), 1000u);
    EXPECT_EQ(out.text.substr(0, 12), "flood\nflood\n");
    EXPECT_FALSE(out.exitStatus.has_value());
    expectNoChildLeft();
}

TEST(ProgramOutputTest, AProgramThatCannotStartThrows) {
    EXPECT_THROW(runForOutput("/no/such/dosbox", {"--version"}, 1s, 4096), std::runtime_error);
    EXPECT_THROW(runForOutput("/etc/hostname", {"--version"}, 1s, 4096), std::runtime_error);
    expectNoChildLeft();
}

} // namespace
} // namespace wisp
