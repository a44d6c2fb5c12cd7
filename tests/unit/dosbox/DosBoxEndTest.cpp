/*
 * Checks what is reported after DOSBox has ended: nothing after an ordinary game, otherwise a
 * headline with running time and status plus the last lines it printed. reportDosBoxEnd makes the
 * report, which is then rendered as one full line for the log or as a few lines cut to a width for
 * the window. lastLinesOf is also tried alone on very large output.
 */
#include "dosbox/DosBoxEnd.h"

#include <gtest/gtest.h>

namespace wisp {
namespace {

using namespace std::chrono_literals;

// What SDL 1.2's DOSBox leaves in stdout.txt when it cannot open its window.
constexpr const char* kNoVideo = "DOSBox version 0.74-3\r\n"
                                 "Copyright 2002-2019 DOSBox Team, published under GNU GPL.\r\n"
                                 "---\r\n"
                                 "CONFIG:Loading primary settings from config file omf.conf\r\n"
                                 "Exit to error: Can't init SDL No available video device\r\n";

TEST(DosBoxEndTest, QuickOrFailedEndsAreReportedWithStatusAndLastWords) {
    // DOSBox's end as plain values: GCC 12's optimiser warns falsely about a string member of
    // an aggregate in a constant table.
    struct End {
        // Any status but 0 is reported however long the game ran; 0 is reported only after a short
        // run, such as 4.5 seconds but not 300. A status of -1 reads as "an unknown status".
        int status;
        std::chrono::milliseconds ranFor;
        const char* output;
    };
    struct Case {
        const char* name;
        End end;
        const char* headline; // nullptr: nothing to report
        // At most four lines in their old order: kNoVideo has five, so its version line falls
        // away. Blank lines are skipped, outer blanks and tabs trimmed, and each control or
        // non-ASCII byte becomes a question mark, so a two-byte letter gives two.
        std::vector<std::string> lastWords;
    };
    const Case cases[] = {
        {"a game played and left", {0, 300s, "bye\n"}, nullptr, {}},
        {"no video device",
         {1, 400ms, kNoVideo},
         "DOSBox ended after 0.4 seconds with status 1",
         {"Copyright 2002-2019 DOSBox Team, published under GNU GPL.", "---",
          "CONFIG:Loading primary settings from config file omf.conf",
          "Exit to error: Can't init SDL No available video device"}},
        {"status 0 at once", {0, 4500ms, ""}, "DOSBox ended after 4.5 seconds with status 0", {}},
        {"failure after a long game",
         {3, 600s, "x"},
         "DOSBox ended after 600.0 seconds with status 3",
         {"x"}},
        {"killed by a signal", {139, 20s, ""}, "DOSBox ended after 20.0 seconds with status 139", {}},
        {"status unknown", {-1, 1s, ""}, "DOSBox ended after 1.0 seconds with an unknown status", {}},
        {"blank lines, tabs, control and non-ASCII bytes",
         {1, 1s, "\n  \n\terror:\x01 caf\xc3\xa9 \n\n\n"},
         "DOSBox ended after 1.0 seconds with status 1",
         {"error:? caf??"}},
        {"no line end, cut in the middle of a line",
         {1, 1s, "ing\nlast"},
         "DOSBox ended after 1.0 seconds with status 1",
         {"ing", "last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = reportDosBoxEnd(DosBoxEnd{c.end.status, c.end.ranFor, c.end.output});
        if (c.headline == nullptr) {
            EXPECT_FALSE(report.has_value());
            continue;
        }
        // Stops the test here, since reading an empty optional below would be undefined behaviour.
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->headline, c.headline);
        EXPECT_EQ(report->lastWords, c.lastWords);
    }
}

TEST(DosBoxEndTest, LogLineHoldsEverythingAndTheWindowTheLastWordsCutToFit) {
    auto report = reportDosBoxEnd({1, 400ms, kNoVideo});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(
        report->logLine(),
        "DOSBox ended after 0.4 seconds with status 1; its last words: | Copyright 2002-2019 DOSBox Team, "
        "published under GNU GPL. | --- | CONFIG:Loading primary settings from config file omf.conf | Exit "
        "to error: Can't init SDL No available video device");
    // The window gets just the headline and the last of the last words; at 68 characters the
    // second line still fits into 70.
    EXPECT_EQ(
        report->windowLines(70),
        (std::vector<std::string>{"DOSBox ended after 0.4 seconds with status 1",
                                  "DOSBox said: Exit to error: Can't init SDL No available video device"}));
    // The width includes the dots: 37 characters of text and three dots make 40.
    EXPECT_EQ(report->windowLines(40),
              (std::vector<std::string>{"DOSBox ended after 0.4 seconds with s...",
                                        "DOSBox said: Exit to error: Can't ini..."}));
    auto silent = reportDosBoxEnd({1, 400ms, ""});
    ASSERT_TRUE(silent.has_value());
    EXPECT_EQ(silent->logLine(), "DOSBox ended after 0.4 seconds with status 1; it printed nothing");
    // Without output there is no second line at all, rather than an empty "DOSBox said:".
    EXPECT_EQ(silent->windowLines(70),
              std::vector<std::string>{"DOSBox ended after 0.4 seconds with status 1"});
}

TEST(DosBoxEndTest, OutputOfAnySizeGivesAFewShortLines) {
    std::string flood(100000, 'x');
    flood += "\n";
    for (int i = 0; i < 1000; ++i) {
        flood += "line " + std::to_string(i) + "\n";
    }
    // The arguments are the text, the greatest number of lines and the greatest length of each.
    auto lines = lastLinesOf(flood, 4, 200);
    EXPECT_EQ(lines, (std::vector<std::string>{"line 996", "line 997", "line 998", "line 999"}));
    // With no line end anywhere the whole text is one line, which is cut to 200 characters.
    auto longLine = lastLinesOf(std::string(100000, 'y'), 4, 200);
    ASSERT_EQ(longLine.size(), 1u);
    EXPECT_EQ(longLine[0].size(), 200u);
}

} // namespace
} // namespace wisp
