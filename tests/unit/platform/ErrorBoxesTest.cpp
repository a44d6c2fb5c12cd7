/*
 * Checks ErrorBoxes, which shows a message by starting a helper program and lists the process ids
 * of the boxes still open. Shell scripts take the helper's place: one records its arguments and
 * stays, another exits at once. The tests follow a box from show() through open() to its end,
 * which comes either with the ErrorBoxes object or by the helper's own exit. The parsing of the
 * helper's arguments is checked separately, without starting anything.
 */
#include "platform/linux/ErrorBoxes.h"

#include "PlatformTestSupport.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace wisp {
namespace {

using testing::TempDir;

// A helper that records its arguments, one per line, starts a grandchild (as SDL's box
// does) and stays until it is ended.
class StandInHelper {
public:
    // The script writes its arguments to args.tmp and renames that to args only after the
    // grandchild's id is stored. Once args exists, both files are therefore complete. The folders
    // bin and empty serve as search paths with and without a zenity.
    StandInHelper() {
        program_ = dir_.file("helper");
        testing::writeText(program_, "#!/bin/sh\n"
                                     "d='" +
                                         dir_.path().string() +
                                         "'\n"
                                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\"\n"
                                         "sleep 600 &\n"
                                         "echo $! > \"$d/grandchild\"\n"
                                         "mv \"$d/args.tmp\" \"$d/args\"\n"
                                         "wait\n");
        chmod(program_.c_str(), 0755);
        std::filesystem::create_directories(dir_.path() / "bin");
        testing::writeText(dir_.file("bin/zenity"), "#!/bin/sh\nexit 0\n");
        chmod(dir_.file("bin/zenity").c_str(), 0755);
        std::filesystem::create_directories(dir_.path() / "empty");
    }
    // The arguments, once the helper has written them.
    std::vector<std::string> args() const {
        // Waits at most 500 times 10 ms, about 5 seconds, and then tries to read the file in any
        // case.
        for (int i = 0; i < 500 && !std::filesystem::exists(dir_.file("args")); ++i) {
            usleep(10000);
        }
        std::vector<std::string> out;
        std::istringstream in(testing::readText(dir_.file("args")));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
    // Call this after args() has seen its file: the id is written before that file gets its final
    // name.
    pid_t grandchild() const {
        return static_cast<pid_t>(std::stol(testing::readText(dir_.file("grandchild"))));
    }
    const std::string& program() const { return program_; }
    std::string withZenity() const { return dir_.file("bin"); }
    std::string withoutZenity() const { return dir_.file("empty"); }

private:
    TempDir dir_;
    std::string program_;
};

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
// was not waited for still exists, so true means it was reaped as well. Gives up after about 5
// seconds.
bool gone(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

// show() starts the helper in box mode and returns while the box is still on screen; the
// helper is told who started it and which zenity to run (none when there is none).
TEST(ErrorBoxesTest, ShowsWithoutWaitingAndEndsTheBoxesWithTheProgram) {
    struct Case {
        const char* name;
        bool zenityInstalled;
    };
    for (const Case& c : {Case{"with zenity", true}, Case{"without zenity", false}}) {
        SCOPED_TRACE(c.name);
        StandInHelper helper;
        // Both ids are kept outside the inner block, because the end of that block destroys the
        // ErrorBoxes and the box is checked afterwards.
        pid_t box = 0;
        pid_t grandchild = 0;
        {
            ErrorBoxes boxes(helper.program(), "zenity",
                             c.zenityInstalled ? helper.withZenity() : helper.withoutZenity());
            ASSERT_TRUE(boxes.show("Runtime Error", "line one\nline two"));
            ASSERT_EQ(boxes.open().size(), 1u);
            box = boxes.open()[0];
            const std::string zenity = c.zenityInstalled ? helper.withZenity() + "/zenity" : "";
            // The message is a single argument, but args() splits at line ends, so its two lines
            // come back as two entries. A missing zenity is passed as an empty argument, which
            // keeps the later ones in place.
            EXPECT_EQ(helper.args(),
                      (std::vector<std::string>{"--wisp-error-box", std::to_string(getpid()), zenity,
                                                "Runtime Error", "line one", "line two"}));
            grandchild = helper.grandchild();
            EXPECT_EQ(boxes.open().size(), 1u) << "the box is still open";
        }
        EXPECT_TRUE(gone(box));
        // The stand-in does not make a group of its own as the real helper does: its
        // grandchild is ended here by hand.
        kill(grandchild, SIGKILL);
    }
}

TEST(ErrorBoxesTest, ClosedBoxesAreReaped) {
    TempDir dir;
    const std::string quick = dir.file("quick");
    testing::writeText(quick, "#!/bin/sh\nexit 0\n");
    chmod(quick.c_str(), 0755);
    ErrorBoxes boxes(quick, "zenity", dir.path().string());
    ASSERT_TRUE(boxes.show("Title", "Message"));
    // The script exits by itself, so the wait should end long before its limit of 10 seconds, and
    // the box must then have left the list.
    EXPECT_TRUE(boxes.waitUntilClosed(std::chrono::seconds(10)));
    EXPECT_TRUE(boxes.open().empty());
}

TEST(ErrorBoxesTest, AMissingHelperShowsNothing) {
    TempDir dir;
    ErrorBoxes boxes(dir.file("no-such-program"), "zenity", dir.path().string());
    // A failed start has to be reported by show() itself and must leave no entry behind.
    EXPECT_FALSE(boxes.show("Title", "Message"));
    EXPECT_TRUE(boxes.open().empty());
}

TEST(ErrorBoxesTest, ReadsTheHelpersArguments) {
    struct Case {
        std::vector<std::string> args;
        std::optional<pid_t> starter;
    };
    // Exactly four arguments are accepted: starter, zenity, title and message. The last three may
    // be empty, but the starter must be a whole number above 1, so "12x" is refused despite its
    // leading digits.
    const Case cases[] = {
        {{"1234", "/usr/bin/zenity", "Title", "Message"}, 1234},
        {{"1234", "", "", ""}, 1234},
        {{"1234", "", "Title"}, std::nullopt},                 // too few
        {{"1234", "", "Title", "Message", "x"}, std::nullopt}, // too many
        {{"12x", "", "Title", "Message"}, std::nullopt},
        {{"", "", "Title", "Message"}, std::nullopt},
        {{"1", "", "Title", "Message"}, std::nullopt}, // never started by init
        {{"-5", "", "Title", "Message"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " / " + std::to_string(c.args.size()));
        auto request = parseErrorBoxArguments(c.args);
        // This must be an ASSERT: the starter is dereferenced below, which needs both sides to
        // hold a value.
        ASSERT_EQ(request.has_value(), c.starter.has_value());
        if (request) {
            EXPECT_EQ(request->starter, *c.starter);
            EXPECT_EQ(request->zenity, c.args[1]);
            EXPECT_EQ(request->title, c.args[2]);
            EXPECT_EQ(request->message, c.args[3]);
        }
    }
}

} // namespace
} // namespace wisp
