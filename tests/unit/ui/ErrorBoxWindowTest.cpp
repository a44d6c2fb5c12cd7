/*
 * Checks with a table of cases how wrapLines splits a message into lines of limited width and
 * number.
 */
#include "ui/ErrorBoxWindow.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace wisp {
namespace {

struct WrapCase {
    const char* name;
    std::string text;
    size_t width;
    size_t maxLines;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument lookup and shows the case name in place of raw bytes.
void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

class WrapLinesTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLinesTest, BreaksAtSpacesAndKeepsLineBreaks) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(wrapLines(c.text, c.width, c.maxLines), c.lines);
}

// The dots count towards the width: in the last case "abcdef" fills all 6 columns, so it is cut to
// "abc" before "..." is added.
const WrapCase kWrapCases[] = {
    {"Short", "zenity is missing", 20, 5, {"zenity is missing"}},
    {"Empty", "", 20, 5, {""}},
    {"BreaksAtTheLastSpace", "one two three four", 9, 5, {"one two", "three", "four"}},
    {"CutsAWordLongerThanALine", "abcdefghij kl", 4, 5, {"abcd", "efgh", "ij", "kl"}},
    {"KeepsLineBreaksAndEmptyLines", "first\r\n\nthird", 20, 5, {"first", "", "third"}},
    {"TooManyLinesEndInDots", "a\nb\nc\nd", 10, 2, {"a", "b..."}},
    {"DotsFitTheWidth", "abcdef\nx\ny", 6, 1, {"abc..."}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrapLinesTest, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace wisp
