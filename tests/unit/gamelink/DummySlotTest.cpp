/*
 * Exercises the text form of a dummy recording in both directions. Lists of actions are written
 * out, compared with the exact text and parsed back, while a table of damaged texts must each
 * raise a FormatError whose message names the problem. A last test pins where the slot files are
 * kept.
 */
#include "gamelink/DummySlot.h"

#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wisp {
namespace {

TEST(DummySlotTest, ARecordingRoundTripsThroughItsText) {
    // The list holds two actions at the same time, 16, and two at 600000, so equal neighbours and
    // the upper limit itself must both be accepted.
    const std::vector<DummyAction> inputs = {{"up", false, 0},        {"punch", false, 16},
                                             {"up", true, 16},        {"punch", true, 250},
                                             {"down", false, 600000}, {"down", true, 600000}};
    std::string text = dummySlotText(inputs);
    EXPECT_EQ(text, "wisp-dummy-slot 1\npress up 0\npress punch 16\nrelease up 16\nrelease punch 250\n"
                    "press down 600000\nrelease down 600000\n");
    EXPECT_EQ(parseDummySlot(text), inputs);
    // A recording with no actions still has its header line, which is why it parses to an empty
    // list while an empty text is refused.
    EXPECT_EQ(parseDummySlot(dummySlotText({})), std::vector<DummyAction>{});
    for (std::string_view action : dummyActions) {
        std::vector<DummyAction> one = {{std::string(action), false, 5}};
        EXPECT_EQ(parseDummySlot(dummySlotText(one)), one) << action;
    }
}

struct MalformedCase {
    const char* label;
    std::string text;
    const char* messagePart;
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.label;
}

class MalformedSlotTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSlotTest, IsRefusedWhole) {
    const MalformedCase& c = GetParam();
    try {
        // The result is dropped because the call has to throw; returning normally reaches FAIL,
        // and an exception of another type escapes the handler and fails the test too.
        parseDummySlot(c.text);
        FAIL() << "read without complaint";
    } catch (const FormatError& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

// Each text breaks one rule. The time 600001 is one past the accepted limit and gets the range
// message, whereas the 23-digit time does not fit 64 bits and is reported as not being whole
// milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSlotTest,
    ::testing::Values(
        MalformedCase{"Empty", "", "empty"},
        MalformedCase{"NoHeader", "press up 0\n", "line 1: not a dummy recording"},
        MalformedCase{"LaterVersion", "wisp-dummy-slot 2\npress up 0\n", "line 1"},
        MalformedCase{"KeyNumberInsteadOfAnAction", "wisp-dummy-slot 1\npress 119 0\n",
                      "line 2: unknown action"},
        MalformedCase{"Escape", "wisp-dummy-slot 1\npress esc 0\n", "unknown action"},
        MalformedCase{"NeitherPressNorRelease", "wisp-dummy-slot 1\nhold up 0\n", "\"press\" or \"release\""},
        MalformedCase{"MissingTime", "wisp-dummy-slot 1\npress up\n", "an action and a time"},
        MalformedCase{"ExtraField", "wisp-dummy-slot 1\npress up 0 1\n", "an action and a time"},
        MalformedCase{"NegativeTime", "wisp-dummy-slot 1\npress up -5\n", "whole milliseconds"},
        MalformedCase{"FractionalTime", "wisp-dummy-slot 1\npress up 1.5\n", "whole milliseconds"},
        MalformedCase{"PastTenMinutes", "wisp-dummy-slot 1\npress up 600001\n", "within ten minutes"},
        MalformedCase{"HugeTime", "wisp-dummy-slot 1\npress up 99999999999999999999999\n",
                      "whole milliseconds"},
        MalformedCase{"TimeGoesBack", "wisp-dummy-slot 1\npress up 50\nrelease up 49\n",
                      "line 3: the time goes back"},
        MalformedCase{"CutOffLastLine", "wisp-dummy-slot 1\npress up 0\nrelease up 10", "line break"},
        MalformedCase{"WindowsLineEnds", "wisp-dummy-slot 1\r\npress up 0\r\n", "line 1"},
        MalformedCase{"BlankLine", "wisp-dummy-slot 1\n\npress up 0\n", "line 2"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DummySlotTest, SlotFilesLiveInTheTrainingFolderNumberedFromOne) {
    // The slot index counts from zero and the file name from one, so index 7 gives slot-8.
    EXPECT_EQ(dummySlotPath("settings", 0), std::filesystem::path("settings") / "training" / "slot-1");
    EXPECT_EQ(dummySlotPath("settings", 7), std::filesystem::path("settings") / "training" / "slot-8");
}

} // namespace
} // namespace wisp
